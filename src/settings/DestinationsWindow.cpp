/*
 * Lets the user manage the kept destinations, with the store as the one source of truth: the list
 * holds only names, and Edit, Test and Export read the destination afresh when clicked. A change
 * goes to the store first; once it is taken, the list is filled again, the result box says what
 * happened and destinationsChanged is emitted, so listeners find the store already up to date.
 * Failures of the store go to a message box, except while editing, where the form shows them and
 * stays open.
 */
#include "settings/DestinationsWindow.h"

#include "hosts/destinations/DestinationStore.h"
#include "hosts/destinations/SxcuImport.h"
#include "platform/Dialogs.h"
#include "settings/DestinationForm.h"
#include "settings/DestinationTrial.h"
#include "storage/AtomicWrite.h"

#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include <sys/stat.h>

namespace vimbra::destinations {

namespace {

// A description is a few kilobytes; anything much larger is not one.
constexpr qint64 kMaxDescriptionBytes = 1024 * 1024;
const QString kFilter = QStringLiteral("Destination descriptions (*.sxcu);;All files (*)");

QPushButton* Button(const QString& objectName, const QString& caption, QWidget* parent) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(objectName);
    return button;
}

} // namespace

QString PrivateFileNote() {
    return QStringLiteral("No secret service runs: tokens are kept in a private file (readable "
                          "only by you).");
}

// The store, the dialogs and the preferences are held by reference and must outlive the window.
DestinationsWindow::DestinationsWindow(DestinationStore& store, Dialogs& dialogs,
                                       const PreferenceStore& preferences, QString tempFolder,
                                       QWidget* parent)
    : QWidget(parent, Qt::Window), store_(store), dialogs_(dialogs), preferences_(preferences),
      tempFolder_(std::move(tempFolder)) {
    setObjectName(QStringLiteral("Destinations"));
    setWindowTitle(QStringLiteral("Destinations"));

    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("DestinationList"));
    note_ = new QLabel(this);
    note_->setObjectName(QStringLiteral("SecretNote"));
    note_->setWordWrap(true);
    paste_ = new QPlainTextEdit(this);
    paste_->setObjectName(QStringLiteral("PasteEdit"));
    paste_->setPlaceholderText(QStringLiteral("Paste a destination description (.sxcu) here"));
    result_ = new QPlainTextEdit(this);
    result_->setObjectName(QStringLiteral("ResultText"));
    result_->setReadOnly(true);

    auto* addPasted = Button(QStringLiteral("AddPastedButton"), QStringLiteral("Add pasted"), this);
    auto* addFile =
        Button(QStringLiteral("AddFileButton"), QStringLiteral("Add from file..."), this);
    edit_ = Button(QStringLiteral("EditButton"), QStringLiteral("Edit..."), this);
    test_ = Button(QStringLiteral("TestButton"), QStringLiteral("Test"), this);
    export_ = Button(QStringLiteral("ExportButton"), QStringLiteral("Export..."), this);
    remove_ = Button(QStringLiteral("RemoveButton"), QStringLiteral("Remove"), this);
    connect(addPasted, &QPushButton::clicked, this, &DestinationsWindow::AddPastedClick);
    connect(addFile, &QPushButton::clicked, this, &DestinationsWindow::AddFileClick);
    connect(edit_, &QPushButton::clicked, this, &DestinationsWindow::EditClick);
    connect(test_, &QPushButton::clicked, this, &DestinationsWindow::TestClick);
    connect(export_, &QPushButton::clicked, this, &DestinationsWindow::ExportClick);
    connect(remove_, &QPushButton::clicked, this, &DestinationsWindow::RemoveClick);
    connect(list_, &QListWidget::currentRowChanged, this, &DestinationsWindow::enableButtons);
    // EditClick takes no item: it works on the current one, which the double click has just set.
    connect(list_, &QListWidget::itemDoubleClicked, this, &DestinationsWindow::EditClick);

    auto* side = new QVBoxLayout;
    for (QPushButton* b : {addFile, edit_, test_, export_, remove_})
        side->addWidget(b);
    side->addStretch();
    auto* top = new QHBoxLayout;
    top->addWidget(list_, 1);
    top->addLayout(side);
    auto* pasteRow = new QHBoxLayout;
    pasteRow->addWidget(paste_, 1);
    pasteRow->addWidget(addPasted, 0, Qt::AlignTop);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 2);
    layout->addWidget(note_);
    layout->addLayout(pasteRow, 1);
    layout->addWidget(result_, 1);
    resize(600, 480);
    // Comes last because it fills list_ and switches the four buttons that need a selection, so
    // they must exist by now.
    reload({});
}

void DestinationsWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A spontaneous event comes from the window system, as when a minimized window is restored;
    // the service is not asked again and the list stays as it is.
    if (event->spontaneous())
        return;
    // Asked when the window opens, not when the program starts: finding out whether a secret
    // service runs may take a moment.
    const bool privateFile = store_.secretKeeping() == DestinationStore::SecretKeeping::PrivateFile;
    note_->setText(privateFile ? PrivateFileNote()
                               : QStringLiteral("Tokens are kept in the desktop's secret "
                                                "service."));
    // The name is copied out before reload clears the list, so the selection survives the refill.
    reload(selectedName());
}

// Null before the first edit and again once the form is destroyed. A closed form is deleted
// through the event loop, so for a moment after closing it may still be returned.
DestinationForm* DestinationsWindow::form() const {
    return form_.data();
}

QString DestinationsWindow::selectedName() const {
    const QListWidgetItem* item = list_->currentItem();
    return item != nullptr ? item->text() : QString();
}

// A name that is not in the list leaves no item current, which is how reload({}) ends with nothing
// selected.
void DestinationsWindow::select(const QString& name) {
    const auto found = list_->findItems(name, Qt::MatchExactly);
    list_->setCurrentItem(found.isEmpty() ? nullptr : found.front());
}

void DestinationsWindow::reload(const QString& selected) {
    list_->clear();
    list_->addItems(store_.names());
    select(selected);
    // Called outright because currentRowChanged stays silent when the row does not change: with
    // nothing selected before and after, it is -1 both times.
    enableButtons();
}

void DestinationsWindow::enableButtons() {
    const bool chosen = list_->currentItem() != nullptr;
    for (QPushButton* b : {edit_, test_, export_, remove_})
        b->setEnabled(chosen);
}

void DestinationsWindow::showResult(const QString& text) {
    result_->setPlainText(text);
}

// Parses first, then stores, and stops at the first failure with its reason in a message; from
// only names the source in that message. The name selected and shown is the one the store returns,
// not the one read from the description.
bool DestinationsWindow::addDescription(const QByteArray& bytes, const QString& from) {
    ImportResult read = ParseSxcu(bytes);
    if (!read.destination) {
        dialogs_.showMessage(QStringLiteral("%1 is refused: %2").arg(from, read.reason),
                             Dialogs::Kind::Warning);
        return false;
    }
    QString why;
    const auto name = store_.add(std::move(*read.destination), &why);
    if (!name) {
        dialogs_.showMessage(QStringLiteral("The destination cannot be kept: %1").arg(why),
                             Dialogs::Kind::Error);
        return false;
    }
    reload(*name);
    showResult(QStringLiteral("Added \"%1\".").arg(*name));
    Q_EMIT destinationsChanged();
    return true;
}

void DestinationsWindow::AddPastedClick() {
    const QString text = paste_->toPlainText().trimmed();
    if (text.isEmpty())
        return;
    // Cleared only once kept, so a refused text stays in the box to be corrected; blank text is
    // ignored without a message.
    if (addDescription(text.toUtf8(), QStringLiteral("The pasted description")))
        paste_->clear();
}

void DestinationsWindow::AddFileClick() {
    const QStringList files =
        dialogs_.openFiles({QStringLiteral("Add Destination"), kFilter, {}, {}});
    // Each file stands alone: one that cannot be read or is refused gets its own message and the
    // next is still tried. The result box is replaced each time, so it ends with the last one
    // added.
    for (const QString& path : files) {
        QFile in(path);
        if (!in.open(QIODevice::ReadOnly)) {
            dialogs_.showMessage(QStringLiteral("Cannot read %1: %2").arg(path, in.errorString()),
                                 Dialogs::Kind::Error);
            continue;
        }
        // Asking for one byte more than the limit tells a full-size file from a larger one without
        // loading the rest: 1048576 bytes pass, 1048577 are refused.
        const QByteArray bytes = in.read(kMaxDescriptionBytes + 1);
        if (bytes.size() > kMaxDescriptionBytes) {
            dialogs_.showMessage(
                QStringLiteral("%1 is too large for a destination description").arg(path),
                Dialogs::Kind::Warning);
            continue;
        }
        addDescription(bytes, path);
    }
}

// Returns nothing silently when no item is selected, and after a message when the store cannot
// deliver; callers need only return. An empty reason from the store is told as "it is gone".
std::optional<Destination> DestinationsWindow::selected() {
    const QString name = selectedName();
    if (name.isEmpty())
        return std::nullopt;
    QString why;
    std::optional<Destination> d = store_.find(name, &why);
    if (!d)
        dialogs_.showMessage(QStringLiteral("The destination \"%1\" cannot be read: %2")
                                 .arg(name, why.isEmpty() ? QStringLiteral("it is gone") : why),
                             Dialogs::Kind::Error);
    return d;
}

void DestinationsWindow::EditClick() {
    const std::optional<Destination> d = selected();
    if (!d)
        return;
    // One form at a time: the old one is closed before form_ is pointed at the new one, since the
    // handler below reaches its form through form_.
    if (form_)
        form_->close();
    form_ = new DestinationForm(*d, this);
    form_->setAttribute(Qt::WA_DeleteOnClose);
    // Copied into the handler because d ends with this function, while open() returns at once and
    // OK may come much later. It stays the name as kept, even if the user types a new one, so
    // replace knows which destination to change.
    const QString oldName = d->name;
    connect(form_, &DestinationForm::submitted, this, [this, oldName](const Destination& changed) {
        QString why;
        const auto name = store_.replace(oldName, changed, &why);
        if (!name) {
            // The form stays open with what was typed, and the next OK tries again under the same
            // old name.
            form_->showReason(why);
            return;
        }
        // Closing only schedules the form's deletion, so this can run inside the form's own signal
        // while changed is still in use.
        form_->accept();
        reload(*name);
        showResult(QStringLiteral("Kept \"%1\".").arg(*name));
        Q_EMIT destinationsChanged();
    });
    form_->open();
}

void DestinationsWindow::TestClick() {
    const std::optional<Destination> d = selected();
    if (!d)
        return;
    showResult(QStringLiteral("Sending a test picture to \"%1\"...").arg(d->name));
    test_->setEnabled(false);
    const UploadOutcome outcome = TryDestination(*d, preferences_, tempFolder_);
    // The buttons are set from the current selection again rather than Test simply being switched
    // back on.
    enableButtons();
    showResult(TrialReport(outcome));
}

void DestinationsWindow::ExportClick() {
    const std::optional<Destination> d = selected();
    if (!d)
        return;
    const auto path = dialogs_.saveFile(
        {QStringLiteral("Export Destination"), kFilter, {}, QStringLiteral("sxcu")});
    if (!path)
        return;
    // The description goes out whole, tokens included, so that it works where it is imported;
    // like the kept files, it is readable by the user only.
    const FileResult written = WriteFileAtomically(*path, StoredSxcu(*d));
    // The mode is changed only after a successful write. The message tells the two failures apart:
    // a false written brings its own error, a true one means chmod failed.
    if (!written || ::chmod(QFile::encodeName(*path).constData(), 0600) != 0) {
        dialogs_.showMessage(
            QStringLiteral("Cannot write %1: %2")
                .arg(*path, written ? QStringLiteral("cannot make it private") : written.error),
            Dialogs::Kind::Error);
        return;
    }
    showResult(QStringLiteral("Exported \"%1\" to %2.").arg(d->name, *path));
}

void DestinationsWindow::RemoveClick() {
    // Goes by the name alone, without reading the destination, so one that selected() could not
    // read can still be removed.
    const QString name = selectedName();
    if (name.isEmpty() ||
        !dialogs_.confirm(QStringLiteral("Remove the destination \"%1\"?").arg(name)))
        return;
    QString why;
    if (!store_.remove(name, &why)) {
        dialogs_.showMessage(QStringLiteral("The destination cannot be removed: %1").arg(why),
                             Dialogs::Kind::Error);
        return;
    }
    // No neighbour is selected in place of the removed one, so a second click on Remove cannot
    // take another destination.
    reload({});
    showResult(QStringLiteral("Removed \"%1\".").arg(name));
    Q_EMIT destinationsChanged();
}

} // namespace vimbra::destinations
