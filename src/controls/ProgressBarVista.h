#pragma once
#include <QProgressBar>

namespace vimbra {

// The upload progress bar of the main window. On Windows this control differs from the plain
// progress bar only in leaving the erasing of its background to the native control. Qt widgets
// get no separate erase-background step: the style paints the whole bar, background included,
// which is that same native look, so this stays a thin subclass with the bar's usual defaults
// (range 0..100, position 0, no text drawn on the bar).
class TProgressBarVista : public QProgressBar {
    Q_OBJECT
public:
    explicit TProgressBarVista(QWidget* parent = nullptr);
    // Moves the bar without painting it on the spot: QProgressBar::setValue paints at once
    // whenever the filled part grows, which during an upload is once per chunk sent. The bar is
    // painted with the window's next frame instead.
    void setProgress(int maximum, int value);
};

} // namespace vimbra
