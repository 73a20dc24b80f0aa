#pragma once
// The seam through which captures and handed-over files reach the editor: tests put a scripted
// one in its place.
#include <QImage>
#include <QString>

#include <functional>

namespace vimbra::editor {

class CaptureEditor {
public:
    virtual ~CaptureEditor() = default;
    // Shows the picture in the editor until Done or Cancel (a nested event loop meanwhile): the
    // edited picture, or a null image when the user dropped it.
    virtual QImage edit(const QImage& picture) = 0;
};

// The editor's window, modal.
class WindowCaptureEditor final : public CaptureEditor {
public:
    // `confirmDrop` asks before marks are dropped (true: drop them).
    explicit WindowCaptureEditor(std::function<bool(const QString&)> confirmDrop)
        : confirmDrop_(std::move(confirmDrop)) {}
    QImage edit(const QImage& picture) override;

private:
    std::function<bool(const QString&)> confirmDrop_;
};

} // namespace vimbra::editor
