// vimbra-iconmaker: writes the program's icon for the desktop's icon theme, from the program's
// own artwork: OUTDIR/scalable/apps/vimbra-uploader.svg and OUTDIR/NxN/apps/vimbra-uploader.png.
#include "controls/Artwork.h"

#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <QSvgGenerator>
#include <QTextStream>

namespace {

// Draws the program's emblem into an icon theme's folder tree, once as SVG and once as PNG for
// each listed size. Both writers create their own folder, report a failure to the given stream and
// return false, which main turns into exit code 1.
const QString kName = QStringLiteral("vimbra-uploader");

bool WriteSvg(const QDir& out, QTextStream& err) {
    const QString folder = out.filePath(QStringLiteral("scalable/apps"));
    if (!QDir().mkpath(folder)) {
        err << "cannot make " << folder << Qt::endl;
        return false;
    }
    const QString path = QDir(folder).filePath(kName + QStringLiteral(".svg"));
    QSvgGenerator svg;
    svg.setFileName(path);
    svg.setSize(QSize(64, 64));
    // Matches the size above, so one painter unit is one SVG unit.
    svg.setViewBox(QRectF(0, 0, 64, 64));
    svg.setTitle(QStringLiteral("Vimbra Uploader"));
    QPainter g;
    if (!g.begin(&svg)) {
        err << "cannot write " << path << Qt::endl;
        return false;
    }
    g.setRenderHint(QPainter::Antialiasing);
    vimbra::artwork::DrawProgramEmblem(g);
    return g.end();
}

bool WritePng(const QDir& out, int size, QTextStream& err) {
    // arg fills both %1 places: 48 gives "48x48/apps".
    const QString folder = out.filePath(QStringLiteral("%1x%1/apps").arg(size));
    const QString path = QDir(folder).filePath(kName + QStringLiteral(".png"));
    if (!QDir().mkpath(folder) || !vimbra::artwork::ProgramPicture(size).save(path, "PNG")) {
        err << "cannot write " << path << Qt::endl;
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    // Pictures only: no screen needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt picks its platform plugin while constructing this object, so the variable has to be set
    // beforehand.
    QGuiApplication app(argc, argv);
    QTextStream err(stderr);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        err << "Usage: vimbra-iconmaker OUTDIR" << Qt::endl;
        return 2;
    }
    const QDir out(args[1]);
    bool ok = WriteSvg(out, err);
    // WritePng stands left of && so that the remaining sizes are still written after a failure.
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
        ok = WritePng(out, size, err) && ok;
    return ok ? 0 : 1;
}
