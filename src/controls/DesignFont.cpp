#include "controls/DesignFont.h"

#include <QFontDatabase>

namespace vimbra {

QFont DesignFont() {
    // Asked of the font list: matching a font to learn its family would load a font that is
    // then not used whenever Tahoma is missing.
    if (QFontDatabase::hasFamily(QStringLiteral("Tahoma"))) {
        QFont tahoma(QStringLiteral("Tahoma"));
        tahoma.setPixelSize(11);
        return tahoma;
    }
    QFont sans;
    sans.setStyleHint(QFont::SansSerif);
    sans.setFamily(sans.defaultFamily());
    sans.setPixelSize(10);
    return sans;
}

} // namespace vimbra
