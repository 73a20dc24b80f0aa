#include "controls/NImgButton.h"

#include <QCoreApplication>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QPixmap>
#include <gtest/gtest.h>

#include <vector>

namespace vimbra {
namespace {

enum class Ev {
    Enter,
    Leave,
    PressL,
    PressR,
    ReleaseL,
    ReleaseR,
    ReleaseOutside,
    Disable,
    Enable,
    SetDown,
    SetUp
};

struct Step {
    Ev event;
    const char* shown; // "normal", "hover", "down", "disabled", "selected", "none"
    int mouseState;
};

struct Case {
    const char* name;
    std::vector<Step> steps;
    int enters, leaves, clicks;
};

// Five pictures told apart by size, so the automatic sizing shows too.
class NImgButtonTest : public ::testing::Test {
protected:
    void SetUp() override {
        pics = {{"normal", Pic(10)},
                {"hover", Pic(11)},
                {"down", Pic(12)},
                {"disabled", Pic(13)},
                {"selected", Pic(14)}};
        button.setPictureHover(pics[1].second);
        button.setPictureDown(pics[2].second);
        button.setPictureDisabled(pics[3].second);
        button.setPictureSelected(pics[4].second);
        button.setPictureNormal(pics[0].second);
        QObject::connect(&button, &TNImgButton::OnMouseEnter, [this] { ++enters; });
        QObject::connect(&button, &TNImgButton::OnMouseLeave, [this] { ++leaves; });
        QObject::connect(&button, &TNImgButton::clicked, [this] { ++clicks; });
    }

    static QPixmap Pic(int size) {
        QPixmap p(size, size);
        p.fill(Qt::red);
        return p;
    }

    std::string Shown() const {
        const QPixmap& p = button.shownPicture();
        if (p.isNull())
            return "none";
        for (const auto& [name, pic] : pics)
            if (pic.cacheKey() == p.cacheKey())
                return name;
        return "unknown";
    }

    void Mouse(QEvent::Type type, Qt::MouseButton b, QPointF at) {
        const Qt::MouseButtons held =
            type == QEvent::MouseButtonPress ? Qt::MouseButtons(b) : Qt::NoButton;
        QMouseEvent e(type, at, button.mapToGlobal(at), b, held, Qt::NoModifier);
        QCoreApplication::sendEvent(&button, &e);
    }

    void Send(Ev ev) {
        switch (ev) {
        case Ev::Enter: {
            QEnterEvent e(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
            QCoreApplication::sendEvent(&button, &e);
            break;
        }
        case Ev::Leave: {
            QEvent e(QEvent::Leave);
            QCoreApplication::sendEvent(&button, &e);
            break;
        }
        case Ev::PressL:
            return Mouse(QEvent::MouseButtonPress, Qt::LeftButton, {3, 3});
        case Ev::PressR:
            return Mouse(QEvent::MouseButtonPress, Qt::RightButton, {3, 3});
        case Ev::ReleaseL:
            return Mouse(QEvent::MouseButtonRelease, Qt::LeftButton, {3, 3});
        case Ev::ReleaseR:
            return Mouse(QEvent::MouseButtonRelease, Qt::RightButton, {3, 3});
        case Ev::ReleaseOutside:
            return Mouse(QEvent::MouseButtonRelease, Qt::LeftButton, {200, 200});
        case Ev::Disable:
            return button.setEnabled(false);
        case Ev::Enable:
            return button.setEnabled(true);
        case Ev::SetDown:
            return button.setIsDown(true);
        case Ev::SetUp:
            return button.setIsDown(false);
        }
    }

    std::vector<std::pair<std::string, QPixmap>> pics;
    TNImgButton button;
    int enters = 0, leaves = 0, clicks = 0;
};

TEST_F(NImgButtonTest, Transitions) {
    const std::vector<Case> cases = {
        {"enter and leave, repeated",
         {{Ev::Enter, "hover", 1},
          {Ev::Enter, "hover", 1},
          {Ev::Leave, "normal", 0},
          {Ev::Leave, "normal", 0}},
         2,
         2,
         0},
        {"left click",
         {{Ev::Enter, "hover", 1},
          {Ev::PressL, "down", 2},
          {Ev::ReleaseL, "hover", 1},
          {Ev::Leave, "normal", 0}},
         1,
         1,
         1},
        {"press, release outside, leave",
         {{Ev::Enter, "hover", 1},
          {Ev::PressL, "down", 2},
          {Ev::ReleaseOutside, "hover", 1},
          {Ev::Leave, "normal", 0}},
         1,
         1,
         0},
        {"right button shows the pressed picture",
         {{Ev::Enter, "hover", 1}, {Ev::PressR, "down", 2}, {Ev::ReleaseR, "hover", 1}},
         1,
         0,
         0},
        {"press without a prior enter",
         {{Ev::PressL, "down", 2}, {Ev::ReleaseL, "hover", 1}},
         0,
         0,
         1},
        {"latched: selected at rest, hover over it",
         {{Ev::SetDown, "selected", 0},
          {Ev::Enter, "hover", 1},
          {Ev::Leave, "selected", 0},
          {Ev::SetUp, "normal", 0}},
         1,
         1,
         0},
        {"enabling shows the normal picture even while latched",
         {{Ev::SetDown, "selected", 0},
          {Ev::Disable, "disabled", 0},
          {Ev::Enable, "normal", 0},
          {Ev::Enter, "hover", 1},
          {Ev::Leave, "selected", 0}},
         1,
         1,
         0},
        {"disabled ignores every mouse event",
         {{Ev::Disable, "disabled", 0},
          {Ev::Enter, "disabled", 0},
          {Ev::PressL, "disabled", 0},
          {Ev::ReleaseL, "disabled", 0},
          {Ev::Leave, "disabled", 0}},
         0,
         0,
         0},
        {"disabling while pressed resets the state",
         {{Ev::Enter, "hover", 1},
          {Ev::PressL, "down", 2},
          {Ev::Disable, "disabled", 0},
          {Ev::Enable, "normal", 0}},
         1,
         0,
         0},
    };
    for (const Case& c : cases) {
        button.setEnabled(true);
        button.setIsDown(false);
        Send(Ev::Leave);
        enters = leaves = clicks = 0;
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            const Step& s = c.steps[i];
            Send(s.event);
            EXPECT_EQ(Shown(), s.shown) << c.name << ", step " << i;
            EXPECT_EQ(button.MouseState(), s.mouseState) << c.name << ", step " << i;
        }
        EXPECT_EQ(enters, c.enters) << c.name;
        EXPECT_EQ(leaves, c.leaves) << c.name;
        EXPECT_EQ(clicks, c.clicks) << c.name;
    }
}

TEST(NImgButton, StartsEmptyAndSizesItselfToThePicture) {
    TNImgButton button;
    EXPECT_EQ(button.size(), QSize(24, 24));
    EXPECT_FALSE(button.IsDown());
    EXPECT_EQ(button.MouseState(), 0);
    EXPECT_TRUE(button.shownPicture().isNull());

    QPixmap p(15, 15);
    p.fill(Qt::blue);
    button.setPictureNormal(p);
    EXPECT_EQ(button.size(), QSize(15, 15));
    EXPECT_EQ(button.shownPicture().cacheKey(), p.cacheKey());
    // Other pictures are only kept.
    QPixmap big(30, 30);
    button.setPictureHover(big);
    EXPECT_EQ(button.size(), QSize(15, 15));
}

TEST(NImgButton, DisablingWithoutDisabledPictureShowsNothing) {
    TNImgButton button;
    QPixmap p(15, 15);
    p.fill(Qt::blue);
    button.setPictureNormal(p);
    button.setEnabled(false);
    EXPECT_TRUE(button.shownPicture().isNull());
    button.setEnabled(true);
    EXPECT_EQ(button.shownPicture().cacheKey(), p.cacheKey());
}

} // namespace
} // namespace vimbra
