#include "controls/DesignFont.h"

#include <QFontInfo>

namespace vimbra {

QFont DesignFont() {
    QFont tahoma(QStringLiteral("Tahoma"));
    tahoma.setPixelSize(11);
    if (QFontInfo(tahoma).family() == QLatin1String("Tahoma"))
        return tahoma;
    QFont sans;
    sans.setStyleHint(QFont::SansSerif);
    sans.setFamily(sans.defaultFamily());
    sans.setPixelSize(10);
    return sans;
}

} // namespace vimbra
