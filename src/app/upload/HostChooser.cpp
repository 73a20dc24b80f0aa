#include "app/upload/HostChooser.h"

#include "hosts/destinations/DestinationStore.h"

#include <QComboBox>
#include <QSignalBlocker>

namespace vimbra {

HostChooser::HostChooser(QComboBox* comboBox1, const destinations::DestinationStore& store,
                         std::function<void(const QString&)> status, QObject* parent)
    : QObject(parent), comboBox1_(comboBox1), store_(store), status_(std::move(status)) {
    Reload();
}

int HostChooser::itemOf(const QString& name) const {
    for (int i = kFirstDestinationItem; i < comboBox1_->count(); ++i)
        if (comboBox1_->itemData(i).toString() == name)
            return i;
    return -1;
}

QString HostChooser::chosenDestination() const {
    const int index = comboBox1_->currentIndex();
    return index >= kFirstDestinationItem ? comboBox1_->itemData(index).toString() : QString();
}

void HostChooser::Reload() {
    const QString chosen = chosenDestination();
    const QStringList names = store_.names();
    {
        // The choice is put back below; nobody is told of the items' coming and going.
        const QSignalBlocker quiet(comboBox1_);
        while (comboBox1_->count() > kFirstDestinationItem)
            comboBox1_->removeItem(comboBox1_->count() - 1);
        for (const QString& name : names) {
            comboBox1_->addItem(name, name);
            // A long name is cut in the box; its tip shows it whole.
            comboBox1_->setItemData(comboBox1_->count() - 1, name, Qt::ToolTipRole);
        }
        if (!chosen.isEmpty() && itemOf(chosen) >= 0)
            comboBox1_->setCurrentIndex(itemOf(chosen));
    }
    if (!chosen.isEmpty() && itemOf(chosen) < 0)
        fallBack(chosen);
}

bool HostChooser::ChooseDestination(const QString& name) {
    if (itemOf(name) < 0)
        Reload();
    const int item = itemOf(name);
    if (item < 0)
        return false;
    comboBox1_->setCurrentIndex(item);
    return true;
}

void HostChooser::Restore(int hostIndex, const QString& destination) {
    if (destination.isEmpty()) {
        comboBox1_->setCurrentIndex(hostIndex);
        return;
    }
    if (!ChooseDestination(destination))
        fallBack(destination);
}

// Said once: from then on the Vimbra host is chosen, and nothing is gone any more.
void HostChooser::fallBack(const QString& name) {
    comboBox1_->setCurrentIndex(0);
    if (status_)
        status_(QStringLiteral("The upload destination \"%1\" no longer exists; pictures go to "
                               "%2.")
                    .arg(name, comboBox1_->itemText(0)));
}

} // namespace vimbra
