/*
 * Builds the name of a new capture file and claims it on disk by creating the file empty.
 * MakeCapturePath leads the way: with the title or the date wanted it takes a name from
 * BuildCaptureName and adds " (2)", " (3)" and so on until the file can be created; with neither
 * it tries random names. Each name is put together by FitFileName, which shortens the front part
 * and keeps the ending whole. Numbered names draw on CaptureCounter, which moves on with each of
 * them.
 */
#include "capture/naming/CaptureNaming.h"

#include "capture/naming/CaptureDateFormat.h"
#include "platform/Clock.h"
#include "platform/TempFiles.h"
#include "storage/Preferences.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>

#include <stdexcept>
#include <string>

namespace vimbra {

namespace {

QString S(const char* text) {
    return QString::fromLatin1(text);
}

constexpr const char* kVideoExtensions[] = {".avi", ".mpg", ".mkv", ".ogm",  ".mp4",
                                            ".mov", ".vob", ".wmv", ".divx", ".rmvb"};
constexpr QLatin1StringView kPlayerSuffix(" - Media Player Classic"); // 23 characters

// Takes the name for this process: true when the file is now ours, false when it was taken.
// Another process picking names in the same folder cannot get the same one. Throws when the file
// cannot be made at all.
bool ReserveFile(const QString& path) {
    QString error;
    switch (CreateNewPrivateFile(path, error)) {
    case NewFile::Created:
        return true;
    case NewFile::Taken:
        return false;
    case NewFile::Failed:
        break;
    }
    // Failure must not come back as false: MakeCapturePath tries another name on false and would
    // loop forever in a folder that takes no files.
    throw std::runtime_error("Capture Error: cannot create " + path.toStdString() + " (" +
                             error.toStdString() + ")");
}

// The names of the files in the folder, each also without its extension.
QSet<QString> StoredNames(const QString& folder) {
    QSet<QString> names;
    // QDir takes an empty path as the current directory, whose files have no say in the numbering.
    if (folder.isEmpty())
        return names;
    const QStringList entries =
        QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        names.insert(entry);
        const qsizetype dot = entry.lastIndexOf(QLatin1Char('.'));
        // "a.b.png" also gives "a.b". With the dot in first place, as in ".png", nothing would be
        // left, so just the whole name is kept.
        if (dot > 0)
            names.insert(entry.left(dot));
    }
    return names;
}

} // namespace

// Sets every field, so the defaults in NamingOptions count only for options built without the
// preferences.
NamingOptions ReadNamingOptions(const Preferences& p) {
    NamingOptions o;
    o.AppNaming = p.isChecked(S("AppNaming"));
    o.MPCFix = p.isChecked(S("MPCFix"));
    o.RemoveExt = p.isChecked(S("RemoveExt"));
    o.DateNaming = p.isChecked(S("DateNaming"));
    o.Regional = p.isChecked(S("Regional"));
    return o;
}

QString CutToUtf8Bytes(const QString& text, int maxBytes) {
    int bytes = 0;
    qsizetype end = 0;
    // Adds whole characters until the next one would not fit. With "aé€" and maxBytes 5, "a" and
    // "é" take 1 + 2 bytes, "€" would bring the sum to 6, and "aé" is returned.
    while (end < text.size()) {
        const char16_t unit = text.at(end).unicode();
        qsizetype units = 1;
        int size = unit < 0x80 ? 1 : unit < 0x800 ? 2 : 3; // a lone surrogate goes as U+FFFD
        if (QChar::isHighSurrogate(unit) && end + 1 < text.size() &&
            QChar::isLowSurrogate(text.at(end + 1).unicode())) {
            units = 2;
            size = 4;
        }
        if (bytes + size > maxBytes)
            break;
        bytes += size;
        end += units;
    }
    return text.left(end);
}

QString FitFileName(const QString& stem, const QString& ending, int maxBytes) {
    // The ending is never cut: when it alone takes maxBytes or more, the stem is dropped and the
    // result can be longer than maxBytes.
    const int room = maxBytes - static_cast<int>(ending.toUtf8().size());
    return CutToUtf8Bytes(stem, room > 0 ? room : 0) + ending;
}

void RemoveControlCharacters(QString& text) {
    text.removeIf([](QChar c) { return c.unicode() < 32 || c.unicode() == 127; });
}

bool PathTaken(const QString& path) {
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

QString CleanCaptureLabel(const QString& text, const NamingOptions& options) {
    QString out = text;
    for (const char ch : {'\\', '/', ':', '*', '?', '"', '<', '>', '|'})
        out.remove(QLatin1Char(ch));
    RemoveControlCharacters(out);
    if (options.RemoveExt) {
        // Removing an extension can join the text around it into the same one again: ".a.avivi"
        // becomes ".avi", which the inner loop then removes too.
        for (const char* ext : kVideoExtensions) {
            const QLatin1StringView e(ext);
            while (out.contains(e, Qt::CaseInsensitive))
                out.remove(e, Qt::CaseInsensitive);
        }
    }
    // A text no longer than the suffix is left alone, so a title made of nothing else does not
    // become empty.
    if (options.MPCFix && out.size() > kPlayerSuffix.size()) {
        const qsizetype at = out.indexOf(kPlayerSuffix);
        if (at >= 0)
            out.remove(at, kPlayerSuffix.size());
    }
    return out;
}

QString CaptureNames::BuildCaptureName(const QString& label, const QString& extension,
                                       const NamingOptions& options,
                                       const QString& capturesFolder) {
    QString datePart;
    if (options.DateNaming) {
        const QDateTime now = clock_.now();
        datePart = options.Regional ? RegionalCaptureDate(now, clock_.locale())
                                    : FormatCaptureDate(CaptureDatePattern, now, clock_.locale());
        // A date separator "/" would make a folder of the date.
        datePart.replace(QLatin1Char('/'), QLatin1Char('-'));
        RemoveControlCharacters(datePart);
    }
    QString text = datePart;
    // The date goes through the cleaning together with the label. Its "/" is "-" by now and stays;
    // a ":" in it is removed here, but is kept in names made of the date alone.
    if (options.AppNaming)
        text = CleanCaptureLabel(datePart.isEmpty() ? label : datePart + S(" ~ ") + label, options);

    // Dated names get no number; MakeCapturePath tells apart those of the same second.
    if (options.DateNaming)
        return FitFileName(text, extension, kMaxCaptureNameBytes);
    const QSet<QString> taken = StoredNames(capturesFolder);
    QString name;
    do {
        // The counter is not set back between calls, so a skipped number is not tried again in
        // this run. With 00001 and 00002 stored for this text, the first name ends in " - 00003"
        // plus the extension.
        ++CaptureCounter;
        const QString number = QStringLiteral("%1").arg(CaptureCounter, 5, 10, QLatin1Char('0'));
        name = FitFileName(text, S(" - ") + number + extension, kMaxCaptureNameBytes);
    } while (taken.contains(name.chopped(extension.size())));
    return name;
}

QString CaptureNames::MakeCapturePath(const QString& label, const QString& extension,
                                      const NamingOptions& options, const QString& tempFolder,
                                      const QString& capturesFolder) {
    if (!options.AppNaming && !options.DateNaming) {
        // The label is not cleaned here, but it must stay one name inside the folder.
        QString stem = label;
        stem.remove(QLatin1Char('/'));
        RemoveControlCharacters(stem);
        for (;;) {
            const QString tmpName =
                QStringLiteral("tmp%1.tmp")
                    .arg(QString::number(QRandomGenerator::global()->bounded(0x10000u), 16)
                             .toUpper());
            // The random part belongs to the ending, so a long label cannot push it out of the
            // name. Label "a/b" with number 1A2F and ".png" gives "ab__tmp1A2F.tmp.png".
            const QString path =
                tempFolder + FitFileName(stem, S("__") + tmpName + extension, kMaxCaptureNameBytes);
            if (!PathTaken(tempFolder + tmpName) && ReserveFile(path))
                return path;
        }
    }
    const QString name = BuildCaptureName(label, extension, options, capturesFolder);
    QString path = tempFolder + name;
    const QString stem = name.endsWith(extension) ? name.chopped(extension.size()) : name;
    const QString ext = name.endsWith(extension) ? extension : QString();
    // The plain name counts as the first, hence the start at 2. The stem is cut anew for each
    // number: at full length with ".png" it loses at least 4 more bytes to make room for " (2)".
    for (int n = 2; !ReserveFile(path); ++n)
        path = tempFolder +
               FitFileName(stem, QStringLiteral(" (%1)").arg(n) + ext, kMaxCaptureNameBytes);
    return path;
}

} // namespace vimbra
