/*
 * Changes range and value with updates switched off, so that neither step paints by itself and the
 * bar never shows a half-made change.
 */
#include "controls/ProgressBarVista.h"

namespace vimbra {

TProgressBarVista::TProgressBarVista(QWidget* parent) : QProgressBar(parent) {
    setRange(0, 100);
    setValue(0);
    setTextVisible(false);
}

void TProgressBarVista::setProgress(int maximum, int value) {
    setUpdatesEnabled(false);
    setRange(0, maximum);
    setValue(value);
    setUpdatesEnabled(true); // asks for one ordinary update
}

} // namespace vimbra
