#include "storage/ResizePreferences.h"

#include "storage/Preferences.h"

namespace vimbra {

ResizeSettings ReadResizeSettings(const Preferences& prefs) {
    ResizeSettings s;
    if (prefs.isChecked(QStringLiteral("SizeOriginal")))
        s.width = ResizeWidth::Original;
    else if (prefs.isChecked(QStringLiteral("Size800")))
        s.width = ResizeWidth::Max800;
    else if (prefs.isChecked(QStringLiteral("Size1200")))
        s.width = ResizeWidth::Max1200;
    else if (prefs.isChecked(QStringLiteral("Size1600")))
        s.width = ResizeWidth::Max1600;
    s.sizeResizeIf = prefs.isChecked(QStringLiteral("SizeResizeIf"));
    s.sizeResizeKB = prefs.text(QStringLiteral("SizeResizeKB"));
    if (prefs.isChecked(QStringLiteral("QPNG")))
        s.quality = ResizeQuality::Png;
    else if (prefs.isChecked(QStringLiteral("QJpeg100")))
        s.quality = ResizeQuality::Jpeg100;
    else
        s.quality = ResizeQuality::Jpeg85;
    s.qLower = prefs.isChecked(QStringLiteral("QLower"));
    s.qSize = prefs.text(QStringLiteral("QSize"));
    return s;
}

} // namespace vimbra
