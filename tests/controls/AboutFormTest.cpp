#include "controls/AboutForm.h"
#include "controls/ClickLabel.h"
#include "platform/fake/FakePlatform.h"
#include "storage/HostAddresses.h"

#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

// Readable failure messages.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace vimbra {
namespace {

class AboutFormTest : public ::testing::Test {
protected:
    AboutFormTest() {
        hosts.downloadPage = QStringLiteral("http://www.maker.test:8080/vimbra-uploader/");
    }
    HostAddresses hosts;
    fake::FakeShellOpen shell;
};

TEST_F(AboutFormTest, IsLaidOutWithTheMakersTexts) {
    TAboutForm about(hosts, shell);
    EXPECT_EQ(about.windowTitle(), QStringLiteral("About"));
    EXPECT_EQ(about.size(), QSize(253, 169));
    EXPECT_FALSE(about.windowFlags() &
                 (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(about.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(about.Label1()->text(),
              QStringLiteral("Application developed by maker.test\n\n"
                             "Please leave a comment in the website\n"
                             "if you need help or wish to report any bug."));
    EXPECT_EQ(about.Label2()->text(), QStringLiteral("by www.maker.test"));
    EXPECT_EQ(about.Image1()->pixmap().size(), QSize(253, 169));
    EXPECT_EQ(about.Image2()->geometry(), QRect(183, 119, 62, 31));
    EXPECT_EQ(about.Image2()->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(about.Label2()->cursor().shape(), Qt::PointingHandCursor);
}

TEST_F(AboutFormTest, LinksOpenTheMakersPages) {
    TAboutForm about(hosts, shell);
    about.show();
    QTest::mouseClick(about.Image2(), Qt::LeftButton);
    QTest::mouseClick(about.Label2(), Qt::LeftButton);
    // Only a left click counts.
    QTest::mouseClick(about.Label2(), Qt::RightButton);
    EXPECT_EQ(
        shell.openedUrls,
        QStringList({QStringLiteral("http://www.maker.test:8080/apps/donationsVimbraUploader.htm"),
                     QStringLiteral("http://www.maker.test:8080/")}));
}

TEST_F(AboutFormTest, ClosingHidesAndShowingAgainShowsTheSameWindow) {
    TAboutForm about(hosts, shell);
    QPointer<QLabel> label = about.Label1();
    about.show();
    const QRect placed = about.geometry();
    const QString text = label->text();
    EXPECT_TRUE(about.close());
    EXPECT_FALSE(about.isVisible());
    ASSERT_FALSE(label.isNull());
    about.show();
    EXPECT_TRUE(about.isVisible());
    EXPECT_EQ(about.geometry(), placed);
    EXPECT_EQ(label->text(), text);
}

} // namespace
} // namespace vimbra
