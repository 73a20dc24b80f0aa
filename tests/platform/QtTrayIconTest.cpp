// The tray icon off X11 with no tray to show it in (the offscreen platform has none): it is not
// shown, and asking for it does not make Qt try the X11 tray of a desktop that has none.
#include "platform/linux/desktop/QtTrayIcon.h"

#include <QStringList>
#include <QtGlobal>
#include <gtest/gtest.h>

namespace vimbra {
namespace {

QStringList* gMessages = nullptr;

void Record(QtMsgType, const QMessageLogContext&, const QString& message) {
    if (gMessages != nullptr)
        gMessages->append(message);
}

TEST(QtTrayIcon, WithoutATrayOffX11ItStaysHiddenAndQtStaysQuiet) {
    QtTrayIcon icon;
    ASSERT_FALSE(icon.available());
    QStringList messages;
    gMessages = &messages;
    const QtMessageHandler previous = qInstallMessageHandler(Record);
    icon.setVisible(true);
    qInstallMessageHandler(previous);
    gMessages = nullptr;
    EXPECT_FALSE(icon.isVisible());
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();
}

} // namespace
} // namespace vimbra
