#pragma once
// The host chooser ComboBox1 with the user's destinations: items 0 and 1 are the two built-in
// hosts, as they always were; the destinations of the store follow by name. A destination is
// remembered by its name (item indices move as destinations come and go).
#include <QObject>
#include <QString>

#include <functional>

class QComboBox;

namespace vimbra::destinations {
class DestinationStore;
}

namespace vimbra {

class HostChooser final : public QObject {
    Q_OBJECT
public:
    // `status` puts a text on the status line.
    HostChooser(QComboBox* comboBox1, const destinations::DestinationStore& store,
                std::function<void(const QString&)> status, QObject* parent = nullptr);

    // Lists the store's destinations again after the two hosts. The chosen destination stays
    // chosen; one that is gone gives way to the Vimbra host (said once).
    void Reload();
    // The destination chosen, or empty when one of the two hosts is.
    QString chosenDestination() const;
    // Chooses the destination of that exact name (the list read again first when it is not
    // listed); false, and nothing changed, when the store has none.
    bool ChooseDestination(const QString& name);
    // The stored choice: a destination's name when one was stored, else the host's index. A
    // name the store no longer has falls back to the Vimbra host, said on the status line.
    void Restore(int hostIndex, const QString& destination);

    // Ties to the built-in hosts: the first destination's item index.
    static constexpr int kFirstDestinationItem = 2;

private:
    int itemOf(const QString& name) const;
    void fallBack(const QString& name);

    QComboBox* comboBox1_;
    const destinations::DestinationStore& store_;
    std::function<void(const QString&)> status_;
};

} // namespace vimbra
