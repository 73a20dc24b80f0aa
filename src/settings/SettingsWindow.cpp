/*
 * Runs the settings window: fills its controls from the store, answers questions about their state
 * and works out the captures folder. Construction restores values and placement, then runs the
 * date hook and computes the folder; a close writes the store first and then repeats those last
 * two steps. Edits therefore show at once through isChecked() and text(), while capturesFolder_
 * moves only at those two moments.
 */
#include "settings/SettingsWindow.h"

#include "controls/DesignFont.h"
#include "controls/FormPlacement.h"
#include "platform/Dialogs.h"
#include "platform/PathText.h"
#include "platform/PreferenceStore.h"
#include "settings/DestinationsWindow.h"
#include "settings/SettingsStorage.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace vimbra {

namespace {
const QString kPlacementName = QStringLiteral("Settings");
constexpr QSize kClientSize(701, 296);

} // namespace

// capturesFolder_ is built from the member appDataFolder_, since the parameter has been moved from
// by then; this relies on appDataFolder_ being declared first in the class.
TSettings::TSettings(PreferenceStore& store, Dialogs& dialogs, QString appDataFolder,
                     DateFormatsHook processDateFormats, QWidget* parent)
    : QWidget(parent, Qt::Window), store_(store), dialogs_(dialogs),
      appDataFolder_(std::move(appDataFolder)), processDateFormats_(std::move(processDateFormats)),
      capturesFolder_(appDataFolder_ + QStringLiteral("Captures/")) {
    setObjectName(QStringLiteral("Settings"));
    setWindowTitle(QStringLiteral("Settings"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(kClientSize);
    setFont(DesignFont());
    QPalette background = palette();
    background.setColor(QPalette::Window, QColor(247, 247, 247));
    setPalette(background);
    setAutoFillBackground(true);

    // The controls must exist before the connections and before FormCreate(), which restores into
    // them and reads them back.
    controls_ = BuildSettingsLayout(*this);
    connect(controls_.speedButton5, &QToolButton::clicked, this, &TSettings::SpeedButton5Click);
    connect(controls_.destinationsButton, &QPushButton::clicked, this,
            &TSettings::DestinationsButtonClick);
    FormCreate();
}

// savedSinceShown_ starts false, so a window that was never shown is written here too. The store
// must still be alive at this point.
TSettings::~TSettings() {
    // Values not written since the window was last shown are written now.
    if (!savedSinceShown_)
        Save();
}

// Centring comes first so that a stored placement can override it, and the values are in the
// controls before the hook and the folder computation read them.
void TSettings::FormCreate() {
    CentreOnScreen(*this);
    RestoreSettings(controls_, store_);
    RestorePlacement(*this, store_, kPlacementName);
    JvFormStorage1AfterRestorePlacement();
}

void TSettings::JvFormStorage1AfterRestorePlacement() {
    if (processDateFormats_)
        processDateFormats_(*this);
    RecomputeCapturesFolder();
}

void TSettings::FormClose() {
    if (processDateFormats_)
        processDateFormats_(*this);
    RecomputeCapturesFolder();
}

// On a close, saved() goes out while capturesFolder_ still has its old value.
void TSettings::Save() {
    SaveSettings(controls_, store_);
    SavePlacement(*this, store_, kPlacementName);
    store_.sync();
    savedSinceShown_ = true;
    Q_EMIT saved();
}

void TSettings::RecomputeCapturesFolder() {
    const QString defaultFolder = appDataFolder_ + QStringLiteral("Captures/");
    const QString custom = text(QStringLiteral("FolderEdit"));
    // An empty custom folder (stored empty, or stored in a form that could not be read) would
    // send captures to the working folder: the default folder is used instead, and the user told
    // once each time this comes about.
    const bool fallBack = !isChecked(QStringLiteral("UseAppFolder")) && custom.isEmpty();
    // fellBack_ holds the previous outcome, so only the change into the fallback warns: two closes
    // in a row with an empty folder give one message, and a close with a folder filled in arms it
    // again.
    if (fallBack && !fellBack_)
        dialogs_.showMessage(
            QStringLiteral("The custom captures folder is empty or could not be read. Captures are "
                           "stored in %1 until a folder is chosen in Settings.")
                .arg(defaultFolder),
            Dialogs::Kind::Warning);
    fellBack_ = fallBack;
    const QString folder = isChecked(QStringLiteral("UseAppFolder")) || fallBack
                               ? defaultFolder
                               : EnsureTrailingBackslash(custom);
    if (folder == capturesFolder_)
        return;
    // Set before the signal, so a receiver that calls CapturesFolder() gets the new folder.
    capturesFolder_ = folder;
    Q_EMIT capturesFolderChanged(capturesFolder_);
}

// The dialog opens at the folder in force, not at the text of FolderEdit. A choice fills the edit
// and selects the custom option, but captures move there only at the next close.
void TSettings::SpeedButton5Click() {
    browseStartFolder_ = capturesFolder_;
    const auto chosen =
        dialogs_.chooseFolder(QStringLiteral("Select Captures Folder"), browseStartFolder_);
    if (!chosen)
        return;
    controls_.edits.value(QStringLiteral("FolderEdit"))->setText(*chosen);
    controls_.buttons.value(QStringLiteral("UseCustomFolder"))->setChecked(true);
}

// Only the address of the store is kept, so it must outlive this window.
void TSettings::setDestinations(destinations::DestinationStore& store, QString tempFolder) {
    destinations_ = &store;
    destinationsTempFolder_ = std::move(tempFolder);
    controls_.destinationsButton->setEnabled(true);
}

void TSettings::DestinationsButtonClick() {
    if (destinations_ == nullptr)
        return;
    // Built on the first click and then reused; as a child of this window it is deleted with it.
    if (destinationsWindow_ == nullptr) {
        destinationsWindow_ = new destinations::DestinationsWindow(*destinations_, dialogs_, store_,
                                                                   destinationsTempFolder_, this);
        connect(destinationsWindow_, &destinations::DestinationsWindow::destinationsChanged, this,
                &TSettings::destinationsChanged);
    }
    destinationsWindow_->show();
    destinationsWindow_->raise();
    destinationsWindow_->activateWindow();
}

bool TSettings::isChecked(const QString& control) const {
    const QAbstractButton* b = controls_.buttons.value(control);
    return b != nullptr && b->isChecked();
}

QString TSettings::text(const QString& control) const {
    const QLineEdit* e = controls_.edits.value(control);
    return e != nullptr ? e->text() : QString();
}

QAbstractButton* TSettings::button(const QString& control) const {
    return controls_.buttons.value(control);
}

QLineEdit* TSettings::edit(const QString& control) const {
    return controls_.edits.value(control);
}

// Spontaneous show events come from the window system, for instance when a minimised window is
// restored, and leave the flag alone.
void TSettings::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!event->spontaneous())
        savedSinceShown_ = false;
}

// Values are written and synced before FormClose(), which may put up a warning.
void TSettings::closeEvent(QCloseEvent* event) {
    Save();
    FormClose();
    QWidget::closeEvent(event);
}

} // namespace vimbra
