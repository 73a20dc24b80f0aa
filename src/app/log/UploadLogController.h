#pragma once
// The upload log panel: the rows of ListView1, the log file "SendLog.log" in AppDataFolder, the
// context menu PopupMenu2 with its commands, double-click and the Delete key, and the show/hide
// rule of the panel's button.
#include "app/log/LogPanelRule.h"
#include "storage/UploadLogFile.h"

#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <memory>

class QAction;
class QMenu;
class QTreeWidget;
class QTreeWidgetItem;

namespace vimbra {

namespace destinations {
class DestinationStore;
}

class Clipboard;
class Clock;
class Dialogs;
class PreferenceStore;
class ShellOpen;
struct Platform;

class UploadLogController final : public QObject {
    Q_OBJECT
public:
    // `listView1` is the main window's log list (it stays owned by the window); the controller
    // sets up its columns and menu. `appDataFolder` ends with the separator. With
    // `extraInstance` the list is disabled and the file is neither read nor written.
    UploadLogController(QTreeWidget* listView1, Platform& platform, QString appDataFolder,
                        bool extraInstance, QObject* parent = nullptr);
    ~UploadLogController() override;

    // The user's destinations, where "Delete from host" finds the storage a row's picture was
    // stored in; without them such a row's destination counts as gone. It must outlive the
    // controller.
    void setDestinations(const destinations::DestinationStore* store) { destinations_ = store; }

    // Appends a row for a finished upload (now, the uploaded file, an empty comment, the address;
    // for a destination of the user's its name, deletion address and stored path) and saves the
    // log.
    void AddLog(const QString& address, const QString& logSourceName,
                const QString& destination = {}, const QString& deletion = {},
                const QString& storedPath = {});
    // Reads the log file into the list once at start, after removing what killed saves left
    // beside it. False when an existing file could not be read or is larger than
    // kUploadLogMaxBytes: the user is told, the file is left alone and this session does not
    // overwrite it.
    bool LoadLoggingLog();
    // Writes the list to the log file, replacing it. False (and the user told) when that failed.
    // Nothing is written in an extra instance, when the folder is missing, or after a failed load.
    bool SaveLoggingLog();

    QString LogFilePath() const;
    bool ExtraInstance() const { return extraInstance_; }
    ListViewTable Table() const;

    QMenu* PopupMenu2() const { return popupMenu2_.get(); }
    // The area-capture usage hint flag kept in the menu's tag (stored with the preferences).
    int PopupMenu2Tag() const { return popupMenu2Tag_; }
    void SetPopupMenu2Tag(int tag) { popupMenu2Tag_ = tag; }

    // The client size the main window takes when the show/hide button is clicked; unchanged in an
    // extra instance.
    QSize MNImgButton1Click(QSize clientSize, int filesListWidth, bool pendingListEmpty) const;

public Q_SLOTS:
    void OpenURLinbrowser1Click();
    void CopyURLtoclipboard1Click();
    void EditComment1Click();
    void Deleteselected1Click();
    void DeleteAll1Click();
    void CopyallURLstoclipboard1Click();
    void OpenallURLsinbrowser1Click();
    void BuildhtmlwithURLlinks1Click();
    void ListView1DblClick();
    // For a row with a deletion address: asks, requests the address, shows the host's answer.
    // For a row of storage of the user's: asks, removes the stored file, says how that went.
    void DeleteFromHost1Click();

Q_SIGNALS:
    // A short text for the status line (why an address was not opened, ...).
    void statusText(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QTreeWidgetItem* selectedRow() const;
    void deleteByAddress(const QString& deletion, const QString& address);
    void deleteStored(const QString& destination, const QString& storedPath,
                      const QString& address);
    // Puts text on the clipboard; says so on the status line when it cannot outlive the program.
    void copyText(const QString& text);
    void showFileError(const QString& path, const QString& reason);
    QAction* addMenuItem(const QString& objectName, const QString& text,
                         void (UploadLogController::*slot)());

    QPointer<QTreeWidget> listView1_;
    Dialogs& dialogs_;
    ShellOpen& shell_;
    Clipboard& clipboard_;
    const PreferenceStore& preferences_;
    const Clock& clock_;
    const destinations::DestinationStore* destinations_ = nullptr;
    QString appDataFolder_;
    bool extraInstance_;
    bool loadFailed_ = false;
    std::unique_ptr<QMenu> popupMenu2_;
    int popupMenu2Tag_ = 0;
};

} // namespace vimbra
