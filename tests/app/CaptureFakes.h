#pragma once
// The area selection and the window picker as tests script them.
#include "capture/AreaSelector.h"
#include "capture/WindowPicker.h"
#include "editor/CaptureEditor.h"

#include <functional>
#include <vector>

namespace vimbra::fake {

class FakeAreaSelector final : public AreaSelector {
public:
    QImage answer; // null: the user cancelled
    std::vector<QRect> rects;
    std::vector<bool> primaryOnly;
    QImage lastShot;
    QImage selectArea(const QImage& screenshot, const QRect& captureRect, bool primary,
                      QWidget*) override {
        lastShot = screenshot;
        rects.push_back(captureRect);
        primaryOnly.push_back(primary);
        return answer;
    }
};

class FakeWindowPicker final : public WindowPicker {
public:
    NativeWindow answer = 0;
    int shown = 0;
    // Where set, runs while the picker is shown (a nested wait for the user, say).
    std::function<void()> whileShown;
    NativeWindow pickWindow(QWidget*) override {
        ++shown;
        if (whileShown)
            whileShown();
        return answer;
    }
};

// The capture editor as a test scripts it: `answer` edits the picture (a null result drops it,
// as Cancel does); without one every picture is dropped.
class FakeCaptureEditor final : public editor::CaptureEditor {
public:
    std::function<QImage(const QImage&)> answer;
    std::vector<QImage> shown;
    QImage edit(const QImage& picture) override {
        shown.push_back(picture);
        return answer ? answer(picture) : QImage();
    }
};

} // namespace vimbra::fake
