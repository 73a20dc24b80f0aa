#pragma once
#include "capture/DwmWindowsModel.h"

#include <QWidget>
#include <memory>

namespace vimbra {

class PointerPixels;
class TTopMostWindow;

// The window picker: a window over the primary monitor that shows every taskbar window as a live
// picture in a grid, plus the desktop, over a dimmed desktop. A left click on a cell picks its
// window (brought to the front), a right click or Escape cancels. Created per use.
class TDwmWindows : public QWidget {
    Q_OBJECT
public:
    // `pointer`, where given, names the device pixel of each mouse event (it must outlive the
    // window); else the toolkit's positions are mapped to pixels.
    explicit TDwmWindows(DesktopWindows& desktop, QWidget* parent = nullptr,
                         PointerPixels* pointer = nullptr);
    ~TDwmWindows() override;

    // Covers the primary screen, opaque, and lays out and registers every picture. The cells
    // are in device pixels of the window (what the live pictures are drawn in), whatever the
    // desktop's scale; the mouse is mapped to them.
    void Start();
    // The window's size in device pixels, and the device pixel under a point of it.
    QSize devicePixels() const;
    QPoint pixelAt(QPointF point) const;
    // The device pixel under the mouse at the event.
    QPoint pixelOf(const QMouseEvent& event) const;

    // The window picked by a left click; 0 until then and after a cancel.
    NativeWindow PickedWindow() const { return PickedWindow_; }
    const DwmWindowsModel* model() const { return model_.get(); }
    TTopMostWindow* TopMostWindow1 = nullptr;

Q_SIGNALS:
    void closed();

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();
    void FormClose();

    DesktopWindows& desktop_;
    PointerPixels* pointer_;
    QSize pixels_; // the window's device pixels once started
    std::unique_ptr<ThumbnailRenderer> renderer_;
    std::unique_ptr<DwmWindowsModel> model_;
    NativeWindow PickedWindow_ = 0;
    bool closed_ = false;
};

} // namespace vimbra
