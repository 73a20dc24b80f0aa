#pragma once
// The area selection window: frameless, above every window, covering the capture rectangle,
// it shows the lightened screenshot and lets the user drag a rectangle over it. Serves one
// selection; the chosen part of the unaltered screenshot is result() once it has closed.
#include "capture/CropSelection.h"

#include <QDialog>
#include <QImage>

class QMouseEvent;
class QScreen;

namespace vimbra {

class CropImageView;
class PointerPixels;

class TCropWizardFS final : public QDialog {
    Q_OBJECT
public:
    // Keeps the screenshot as it is for the crop and lightens a copy of it for the display.
    // `pointer`, where given, names the device pixel of each mouse event (it must outlive the
    // window); else the toolkit's positions are mapped to pixels.
    explicit TCropWizardFS(const QImage& screenshot, QWidget* owner = nullptr,
                           PointerPixels* pointer = nullptr);
    ~TCropWizardFS() override;

    // Covers captureRect (device pixels of the screen, the screenshot's size) and shows the
    // screenshot there one to one, at any scale of the desktop; on the primary monitor when
    // asked; caption "Cropped Capture"; waiting for a press. The selection and the crop are in
    // the screenshot's pixels.
    void prepare(const QRect& captureRect, bool primaryMonitorOnly);
    // Where windows cannot be placed (Wayland): made to fill one screen, to be shown full-screen
    // there, the screenshot (that screen's part) stretched over whatever size the desktop gives
    // the window; at the screen's own scale that is one pixel per device pixel.
    void coverScreen(QScreen* screen);

    // The chosen part of the screenshot; null until chosen, and after a cancel.
    const QImage& result() const { return result_; }
    const CropSelection& selection() const { return selection_; }
    QWidget* image1() const;

    void FormKeyDown(int qtKey);
    void Image1MouseDown(QPoint at);
    void Image1MouseMove(QPoint at);
    void Image1MouseUp(QPoint at);

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // A mouse event in Image1's coordinates; false for other events.
    bool Image1Mouse(QEvent* event);
    // The screenshot pixel under the mouse at the event.
    QPoint pixelOf(const QMouseEvent& event) const;
    void finish(CropSelection::Outcome outcome);

    const QImage source_; // SourceBitmap: the unaltered screenshot
    QImage shade_;        // ShadeImage: the lightened copy, the source of every repaint
    CropSelection selection_;
    PointerPixels* pointer_;
    CropImageView* Image1 = nullptr;
    QImage result_;
    bool keyboardGrabbed_ = false;
    bool coversScreen_ = false; // the picture follows the window's size
};

} // namespace vimbra
