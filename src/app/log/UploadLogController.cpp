#include "app/log/UploadLogController.h"

#include "app/log/CopyNote.h"
#include "app/log/LogDateText.h"
#include "app/log/LogListView.h"
#include "app/log/UrlLinksPage.h"
#include "hosts/destinations/DeletionRequest.h"
#include "hosts/destinations/DestinationClient.h"
#include "hosts/destinations/DestinationStore.h"
#include "hosts/destinations/DestinationUpload.h"
#include "platform/Clipboard.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/Platform.h"
#include "platform/ShellOpen.h"

#include <QDir>
#include <QEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QTreeWidget>
#include <QUrl>

namespace vimbra {

namespace {

constexpr int kUrlColumn = 3;
constexpr int kCommentColumn = 2;
// In UploadLogExtras().
constexpr int kDestinationExtra = 0;
constexpr int kDeletionExtra = 1;
constexpr int kStoredPathExtra = 2;

QString notOpenedText(const QString& address) {
    return QStringLiteral("Not opened: \"%1\" is not an http or https address").arg(address);
}

} // namespace

UploadLogController::UploadLogController(QTreeWidget* listView1, Platform& platform,
                                         QString appDataFolder, bool extraInstance, QObject* parent)
    : QObject(parent), listView1_(listView1), dialogs_(*platform.dialogs), shell_(*platform.shell),
      clipboard_(*platform.clipboard), preferences_(*platform.preferences), clock_(*platform.clock),
      appDataFolder_(std::move(appDataFolder)), extraInstance_(extraInstance),
      popupMenu2_(std::make_unique<QMenu>()) {
    SetupLogListView(listView1);
    listView1->setEnabled(!extraInstance);
    listView1->installEventFilter(this);
    listView1->viewport()->installEventFilter(this);
    connect(listView1, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        if (listView1_)
            popupMenu2_->popup(listView1_->viewport()->mapToGlobal(pos));
    });

    popupMenu2_->setObjectName(QStringLiteral("PopupMenu2"));
    QAction* open =
        addMenuItem(QStringLiteral("OpenURLinbrowser1"), QStringLiteral("Open URL in browser"),
                    &UploadLogController::OpenURLinbrowser1Click);
    QFont bold = open->font();
    bold.setBold(true);
    open->setFont(bold);
    popupMenu2_->setDefaultAction(open);
    addMenuItem(QStringLiteral("CopyURLtoclipboard1"), QStringLiteral("Copy URL to clipboard"),
                &UploadLogController::CopyURLtoclipboard1Click);
    addMenuItem(QStringLiteral("EditComment1"), QStringLiteral("Edit Comment"),
                &UploadLogController::EditComment1Click);
    addMenuItem(QStringLiteral("Deleteselected1"), QStringLiteral("Delete selected"),
                &UploadLogController::Deleteselected1Click);
    addMenuItem(QStringLiteral("DeleteAll1"), QStringLiteral("Delete All"),
                &UploadLogController::DeleteAll1Click);
    popupMenu2_->addSeparator()->setObjectName(QStringLiteral("N3"));
    addMenuItem(QStringLiteral("CopyallURLstoclipboard1"),
                QStringLiteral("Copy all URLs to clipboard"),
                &UploadLogController::CopyallURLstoclipboard1Click);
    addMenuItem(QStringLiteral("OpenallURLsinbrowser1"), QStringLiteral("Open all URLs in browser"),
                &UploadLogController::OpenallURLsinbrowser1Click);
    addMenuItem(QStringLiteral("BuildhtmlwithURLlinks1"),
                QStringLiteral("Build html with URL links"),
                &UploadLogController::BuildhtmlwithURLlinks1Click);
    // Last, so the designed items keep their places.
    popupMenu2_->addSeparator()->setObjectName(QStringLiteral("N4"));
    QAction* deleteFromHost =
        addMenuItem(QStringLiteral("DeleteFromHost1"), QStringLiteral("Delete from host"),
                    &UploadLogController::DeleteFromHost1Click);
    deleteFromHost->setEnabled(false);
    // Only a row a destination gave a deletion address for, or one of a picture in storage of
    // the user's, can be deleted from its host.
    connect(popupMenu2_.get(), &QMenu::aboutToShow, this, [this, deleteFromHost] {
        const QTreeWidgetItem* row = selectedRow();
        deleteFromHost->setEnabled(row != nullptr &&
                                   (!LogRowExtra(row, kDeletionExtra).isEmpty() ||
                                    !LogRowExtra(row, kStoredPathExtra).isEmpty()));
    });
}

UploadLogController::~UploadLogController() = default;

QAction* UploadLogController::addMenuItem(const QString& objectName, const QString& text,
                                          void (UploadLogController::*slot)()) {
    QAction* action = popupMenu2_->addAction(text);
    action->setObjectName(objectName);
    connect(action, &QAction::triggered, this, slot);
    return action;
}

QString UploadLogController::LogFilePath() const {
    return appDataFolder_ + QStringLiteral("SendLog.log");
}

ListViewTable UploadLogController::Table() const {
    return listView1_ ? LogListTable(listView1_) : ListViewTable{};
}

void UploadLogController::AddLog(const QString& address, const QString& logSourceName,
                                 const QString& destination, const QString& deletion,
                                 const QString& storedPath) {
    if (!listView1_)
        return;
    listView1_->addTopLevelItem(
        NewLogRow({LogDateText(clock_.now(), clock_.locale()), logSourceName, QString(), address,
                   destination, deletion, storedPath}));
    SaveLoggingLog();
}

bool UploadLogController::LoadLoggingLog() {
    if (extraInstance_ || !listView1_ || appDataFolder_.isEmpty())
        return true;
    ListViewTable table = LogFileTable(listView1_);
    const QString path = LogFilePath();
    // Only the full instance writes the log: new files beside it that a killed save left are
    // its own.
    RemoveLeftoverSaves(path);
    if (!QFile::exists(path))
        return true;
    const FileResult result = LoadListViewXML(table, path);
    if (!result) {
        // Saving over a log that could not be read would throw its rows away.
        loadFailed_ = true;
        showFileError(path,
                      result.error + QStringLiteral("\nThe upload log is left as it is and changes "
                                                    "are not saved in this session."));
        return false;
    }
    SetLogListRows(listView1_, table.rows);
    return true;
}

bool UploadLogController::SaveLoggingLog() {
    if (extraInstance_ || !listView1_)
        return true;
    if (loadFailed_) {
        Q_EMIT statusText(QStringLiteral("Upload log not saved: it could not be read at start"));
        return false;
    }
    if (appDataFolder_.isEmpty() || !QDir(appDataFolder_).exists())
        return true;
    const QString path = LogFilePath();
    const FileResult result = SaveListViewXML(LogFileTable(listView1_), path);
    if (!result) {
        showFileError(path, result.error);
        return false;
    }
    return true;
}

void UploadLogController::showFileError(const QString& path, const QString& reason) {
    dialogs_.showMessage(QStringLiteral("File error: %1\n%2").arg(path, reason),
                         Dialogs::Kind::Error);
}

QTreeWidgetItem* UploadLogController::selectedRow() const {
    if (!listView1_)
        return nullptr;
    const QList<QTreeWidgetItem*> selected = listView1_->selectedItems();
    return selected.isEmpty() ? nullptr : selected.first();
}

void UploadLogController::OpenURLinbrowser1Click() {
    const QTreeWidgetItem* row = selectedRow();
    if (!row)
        return;
    const QString address = row->text(kUrlColumn);
    if (!ShellOpen::isWebAddress(address)) {
        Q_EMIT statusText(notOpenedText(address));
        return;
    }
    if (!shell_.openUrl(address))
        Q_EMIT statusText(ShellOpen::noBrowserText());
}

void UploadLogController::CopyURLtoclipboard1Click() {
    if (const QTreeWidgetItem* row = selectedRow())
        copyText(row->text(kUrlColumn));
}

void UploadLogController::EditComment1Click() {
    QTreeWidgetItem* row = selectedRow();
    if (!row)
        return;
    const std::optional<QString> comment =
        dialogs_.inputBox(QStringLiteral("Edit Comment"), QString(), row->text(kCommentColumn));
    if (comment)
        row->setText(kCommentColumn, *comment);
    SaveLoggingLog();
}

void UploadLogController::Deleteselected1Click() {
    QTreeWidgetItem* row = selectedRow();
    if (!row)
        return;
    delete row;
    SaveLoggingLog();
}

void UploadLogController::DeleteAll1Click() {
    if (!listView1_)
        return;
    listView1_->clear();
    SaveLoggingLog();
}

void UploadLogController::CopyallURLstoclipboard1Click() {
    QString text;
    for (const QStringList& row : Table().rows)
        text += row.value(kUrlColumn) + QStringLiteral("\r\n");
    copyText(text);
}

void UploadLogController::copyText(const QString& text) {
    clipboard_.setText(text);
    // Said now: when the program ends there is no window left to say it in.
    const QString note = CopyNote(clipboard_.afterExit(text));
    if (!note.isEmpty())
        Q_EMIT statusText(note);
}

void UploadLogController::OpenallURLsinbrowser1Click() {
    const ListViewTable table = Table();
    int skipped = 0;
    for (const QStringList& row : table.rows) {
        const QString address = row.value(kUrlColumn);
        if (!ShellOpen::isWebAddress(address)) {
            ++skipped;
        } else if (!shell_.openUrl(address)) {
            // The next address would fail the same way.
            Q_EMIT statusText(ShellOpen::noBrowserText());
            return;
        }
    }
    if (skipped == 1)
        Q_EMIT statusText(QStringLiteral("1 address not opened: not an http or https address"));
    else if (skipped > 1)
        Q_EMIT statusText(
            QStringLiteral("%1 addresses not opened: not http or https addresses").arg(skipped));
}

void UploadLogController::BuildhtmlwithURLlinks1Click() {
    std::vector<UrlLink> links;
    for (const QStringList& row : Table().rows)
        links.push_back({row.value(kUrlColumn), row.value(kCommentColumn)});

    Dialogs::FileDialogOptions options;
    options.filter = QStringLiteral("html files (*.html)");
    options.defaultSuffix = QStringLiteral("html");
    const std::optional<QString> file = dialogs_.saveFile(options);
    if (!file)
        return;
    const FileResult result = WriteFileAtomically(*file, UrlLinksPage(links));
    if (!result) {
        showFileError(*file, result.error);
        return;
    }
    shell_.openPath(*file);
}

void UploadLogController::ListView1DblClick() {
    OpenURLinbrowser1Click();
}

void UploadLogController::DeleteFromHost1Click() {
    const QTreeWidgetItem* row = selectedRow();
    if (!row)
        return;
    // Taken now: the row may go while the question or the request waits.
    const QString deletion = LogRowExtra(row, kDeletionExtra);
    const QString storedPath = LogRowExtra(row, kStoredPathExtra);
    const QString address = row->text(kUrlColumn);
    if (!deletion.isEmpty())
        deleteByAddress(deletion, address);
    else if (!storedPath.isEmpty())
        deleteStored(LogRowExtra(row, kDestinationExtra), storedPath, address);
}

void UploadLogController::deleteByAddress(const QString& deletion, const QString& address) {
    const QString host = QUrl(deletion).host();
    if (!dialogs_.confirm(QStringLiteral("Delete this picture from %1?\n%2").arg(host, address)))
        return;
    HttpCli client(destinations::DestinationClientSettings());
    client.setTimeouts(destinations::DestinationTimeouts(preferences_));
    const destinations::DeletionOutcome outcome = destinations::DeleteFromHost(client, deletion);
    if (!outcome.answered) {
        dialogs_.showMessage(
            QStringLiteral("The picture was not deleted from %1: %2").arg(host, outcome.error),
            Dialogs::Kind::Error);
        return;
    }
    const bool deleted = outcome.status >= 200 && outcome.status < 300;
    dialogs_.showMessage(
        QStringLiteral("%1 answered the deletion with HTTP status %2.%3")
            .arg(host)
            .arg(outcome.status)
            .arg(outcome.text.isEmpty() ? QString() : QStringLiteral("\n") + outcome.text),
        deleted ? Dialogs::Kind::Information : Dialogs::Kind::Warning);
}

void UploadLogController::deleteStored(const QString& destination, const QString& storedPath,
                                       const QString& address) {
    // Looked up before asking: a destination removed since cannot be reached any more.
    QString why;
    const std::optional<destinations::Destination> found =
        destinations_ != nullptr ? destinations_->find(destination, &why) : std::nullopt;
    if (!found) {
        dialogs_.showMessage(
            QStringLiteral("The picture cannot be deleted: the upload destination \"%1\" %2.")
                .arg(destination, why.isEmpty() ? QStringLiteral("no longer exists")
                                                : QStringLiteral("cannot be used: ") + why),
            Dialogs::Kind::Error);
        return;
    }
    if (!dialogs_.confirm(
            QStringLiteral("Delete this picture from %1?\n%2").arg(destination, address)))
        return;
    // Configured as the window's uploads to destinations are.
    HttpCli client(destinations::DestinationClientSettings());
    client.setTimeouts(destinations::DestinationTimeouts(preferences_));
    const destinations::DeleteOutcome outcome =
        destinations::DeleteFromDestination(client, *found, storedPath);
    if (!outcome.deleted) {
        dialogs_.showMessage(QStringLiteral("The picture was not deleted from %1: %2")
                                 .arg(destination, outcome.error),
                             Dialogs::Kind::Error);
        return;
    }
    dialogs_.showMessage(QStringLiteral("%1 was deleted from %2.").arg(storedPath, destination),
                         Dialogs::Kind::Information);
}

QSize UploadLogController::MNImgButton1Click(QSize clientSize, int filesListWidth,
                                             bool pendingListEmpty) const {
    const QTreeWidget* listView1 = listView1_.data();
    if (extraInstance_ || listView1 == nullptr)
        return clientSize;
    const QRect list = listView1->geometry();
    const LogPanelGeometry geometry{list.y() + list.height(), list.height(), filesListWidth};
    return LogPanelToggledSize(clientSize, geometry, pendingListEmpty);
}

bool UploadLogController::eventFilter(QObject* watched, QEvent* event) {
    // The event type is tested first: while the list is being destroyed it still sends events,
    // and it must not be looked at as a list then.
    if (event->type() == QEvent::KeyPress && listView1_ && watched == listView1_ &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        Deleteselected1Click();
        return true;
    }
    if (event->type() == QEvent::MouseButtonDblClick && listView1_ &&
        watched == listView1_->viewport()) {
        ListView1DblClick();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace vimbra
