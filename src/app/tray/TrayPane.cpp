#include "app/tray/TrayPane.h"

#include "platform/DesktopNotifications.h"
#include "platform/TrayIcon.h"
#include "platform/WindowSystem.h"

#include <QAbstractButton>
#include <QAction>
#include <QEvent>
#include <QFileInfo>
#include <QMenu>
#include <QTimer>
#include <QWidget>

namespace vimbra {

TrayPane::TrayPane(Parts parts, const Sources& sources, QObject* parent)
    : QObject(parent), p_(std::move(parts)) {
    menu_ = new QMenu(&p_.window);
    menu_->setObjectName(QStringLiteral("TrayMenu"));
    for (QAction* source :
         {sources.SelectFiles1, sources.ScreenCapture1, sources.SelectawindowAerolivethumbs1,
          sources.CaptureactivewindowF111, sources.Pastefromclipboard1})
        menu_->addAction(source);
    menu_->addSeparator()->setObjectName(QStringLiteral("N1"));
    openFolder_ = menu_->addAction(QStringLiteral("Open captures folder"));
    openFolder_->setObjectName(QStringLiteral("Opencapturesfolder1"));
    menu_->addSeparator()->setObjectName(QStringLiteral("N2"));
    exit_ = menu_->addAction(QStringLiteral("Exit"));
    exit_->setObjectName(QStringLiteral("Exit1"));
    connect(openFolder_, &QAction::triggered, this, [this] {
        if (p_.ButtonOpenFolderClick)
            p_.ButtonOpenFolderClick();
    });
    connect(exit_, &QAction::triggered, this, [this] {
        if (p_.Exit1Click)
            p_.Exit1Click();
    });
    // Opening the menu while a capture waits for the desktop ends that wait: the window comes
    // back, and the item chosen then runs as at any other time.
    connect(menu_, &QMenu::aboutToShow, this, [this] {
        if (p_.CancelCapture)
            p_.CancelCapture();
    });

    // The paste item follows its button, whoever changes the button.
    paste_ = sources.Pastefromclipboard1;
    paste_->setEnabled(p_.ButtonPasteFromClipboard->isEnabled());
    p_.ButtonPasteFromClipboard->installEventFilter(this);
    p_.window.installEventFilter(this);
    trayWatch_.setInterval(1000);
    connect(&trayWatch_, &QTimer::timeout, this, &TrayPane::checkTrayStillThere);

    if (p_.icon != nullptr) {
        p_.icon->setIcon(p_.window.windowIcon()); // the program's, drawn once
        p_.icon->setToolTip(QStringLiteral("Vimbra Uploader"));
        p_.icon->setMenu(menu_);
        connect(p_.icon, &TrayIcon::activated, this, &TrayPane::JvTrayIcon1Activate);
        p_.icon->setVisible(true);
    }
}

TrayPane::~TrayPane() {
    if (p_.icon != nullptr) {
        p_.icon->setVisible(false);
        p_.icon->setMenu(nullptr);
        disconnect(p_.icon, nullptr, this, nullptr);
    }
}

bool TrayPane::minimisesToTray() const {
    return p_.icon != nullptr && p_.icon->isVisible() && p_.icon->available();
}

bool TrayPane::eventFilter(QObject* watched, QEvent* event) {
    if (watched == p_.ButtonPasteFromClipboard && event->type() == QEvent::EnabledChange) {
        paste_->setEnabled(p_.ButtonPasteFromClipboard->isEnabled());
    } else if (watched == &p_.window && event->type() == QEvent::Close) {
        trayWatch_.stop(); // closed for good
    } else if (watched == &p_.window && event->type() == QEvent::WindowStateChange &&
               p_.window.isMinimized() && minimisesToTray()) {
        // Hidden once the state change is through, so the window manager sees it iconified
        // first. Without a tray the window stays minimised with its taskbar entry.
        QTimer::singleShot(0, this, &TrayPane::HideIntoTray);
    }
    return QObject::eventFilter(watched, event);
}

void TrayPane::HideIntoTray() {
    if (!p_.window.isMinimized() || !p_.window.isVisible() || !minimisesToTray())
        return;
    p_.window.hide();
    trayWatch_.start();
}

void TrayPane::checkTrayStillThere() {
    if (!p_.window.isHidden()) {
        trayWatch_.stop();
        return;
    }
    if (minimisesToTray())
        return;
    trayWatch_.stop();
    p_.window.showMinimized();
}

void TrayPane::JvTrayIcon1Activate() {
    if (p_.CancelCapture)
        p_.CancelCapture();
    RestoreWindow(p_.window, p_.windows);
}

void TrayPane::RestoreWindow(QWidget& window, WindowSystem& windows) {
    // Not minimised before it is shown, so it is mapped as a normal window.
    if (window.isMinimized())
        window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    if (window.isHidden())
        windows.showHidden(&window);
    windows.bringToFront(&window);
}

void TrayPane::UploadEnded(bool sent, const QString& address, const QString& file) {
    if (p_.notifications == nullptr || (p_.window.isVisible() && !p_.window.isMinimized()))
        return;
    if (sent)
        p_.notifications->notify(QStringLiteral("Picture sent!"), address);
    else
        p_.notifications->notify(QStringLiteral("Send Error"), QFileInfo(file).fileName());
}

} // namespace vimbra
