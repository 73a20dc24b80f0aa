#pragma once
#include "settings/SettingsLayout.h"
#include "storage/Preferences.h"

#include <QWidget>
#include <functional>

class QAbstractButton;
class QLineEdit;
class QToolButton;

namespace vimbra {

class Dialogs;
class PreferenceStore;
namespace destinations {
class DestinationStore;
class DestinationsWindow;
} // namespace destinations

// The settings window. Its controls are the live store of the preferences: other code asks it
// (as Preferences) for a control's state at the moment it needs it. It restores the stored
// values when created and writes them every time it is closed (and when destroyed, if they
// could have changed since the last write). Closing only hides it.
class TSettings : public QWidget, public Preferences {
    Q_OBJECT
public:
    // Rebuilds the capture date pattern from the naming preferences; run before CapturesFolder is
    // recomputed, after the restore and at every close.
    using DateFormatsHook = std::function<void(const Preferences&)>;

    // appDataFolder ends with the folder separator. The window is created hidden, centred on
    // the screen or at its stored position, and restores the stored values at once.
    TSettings(PreferenceStore& store, Dialogs& dialogs, QString appDataFolder,
              DateFormatsHook processDateFormats = {}, QWidget* parent = nullptr);
    ~TSettings() override;

    bool isChecked(const QString& control) const override;
    QString text(const QString& control) const override;

    // Where captures are stored: AppDataFolder + "Captures/" with "Use Application Data Folder",
    // else the custom folder with a trailing separator (the default folder, and the user told,
    // when the custom folder is empty). Follows the window's state after each close only.
    const QString& CapturesFolder() const { return capturesFolder_; }
    // The folder the folder dialog opened at the last time.
    const QString& BrowseStartFolder() const { return browseStartFolder_; }

    // The controls, by their names (nullptr for an unknown name).
    QAbstractButton* button(const QString& control) const;
    QLineEdit* edit(const QString& control) const;
    QToolButton* SpeedButton5() const { return controls_.speedButton5; }

    // The folder button: choose a custom captures folder.
    void SpeedButton5Click();

    // The user's destinations, managed in a window of their own that the "Destinations..."
    // button opens (disabled until this is called); test pictures are made in tempFolder.
    void setDestinations(destinations::DestinationStore& store, QString tempFolder);
    void DestinationsButtonClick();
    destinations::DestinationsWindow* destinationsWindow() const { return destinationsWindow_; }

Q_SIGNALS:
    void capturesFolderChanged(const QString& folder);
    // The preferences were written to the store (at every close, and at the end if needed).
    void saved();
    // A destination was added, changed, renamed or removed: the host chooser lists them anew.
    void destinationsChanged();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();
    void JvFormStorage1AfterRestorePlacement();
    void FormClose();
    void RecomputeCapturesFolder();
    void Save();

    PreferenceStore& store_;
    Dialogs& dialogs_;
    const QString appDataFolder_;
    DateFormatsHook processDateFormats_;
    SettingsControls controls_;
    QString capturesFolder_;
    QString browseStartFolder_;
    bool savedSinceShown_ = false;
    bool fellBack_ = false; // the custom folder was empty at the last recompute
    destinations::DestinationStore* destinations_ = nullptr;
    QString destinationsTempFolder_;
    destinations::DestinationsWindow* destinationsWindow_ = nullptr;
};

} // namespace vimbra
