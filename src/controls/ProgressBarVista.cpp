#include "controls/ProgressBarVista.h"

namespace vimbra {

TProgressBarVista::TProgressBarVista(QWidget* parent) : QProgressBar(parent) {
    setRange(0, 100);
    setValue(0);
    setTextVisible(false);
}

} // namespace vimbra
