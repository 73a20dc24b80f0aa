/*
 * Covers the root and the descendants it has at the call; controls added later keep Qt's default
 * duration.
 */
#include "app/HintTime.h"

#include <QWidget>

namespace vimbra {

void SetHintTime(QWidget* root) {
    root->setToolTipDuration(10000);
    for (QWidget* w : root->findChildren<QWidget*>())
        w->setToolTipDuration(10000);
}

} // namespace vimbra
