#pragma once

class QWidget;

namespace vimbra {

// Hints stay on screen for 10 seconds, on a window and every control in it.
void SetHintTime(QWidget* root);

} // namespace vimbra
