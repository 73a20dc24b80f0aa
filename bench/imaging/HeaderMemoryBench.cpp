// Peak memory of opening pictures whose header claims far more than the file holds. Each case
// runs in a child process; the figure is the child's peak resident size less that of a child
// that does nothing. A header must cost about what its file could give, never the picture it
// claims (10000 x 10000 truecolour: 300 MB).
#include "imaging/ByteReader.h"
#include "imaging/JpegCodec.h"
#include "imaging/PngCodec.h"
#include "imaging/Preview.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <zlib.h>

#include <cstdio>
#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

void Put32(Bytes& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<std::uint8_t>(v >> (24 - 8 * i)));
}

// Signature, a header for width x height truecolour, 64 zero bytes deflated, end.
Bytes ClaimingPng(std::uint32_t width, std::uint32_t height, bool interlaced) {
    Bytes file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    auto chunk = [&file](const char* type, const Bytes& data) {
        Put32(file, static_cast<std::uint32_t>(data.size()));
        const std::size_t start = file.size();
        file.insert(file.end(), type, type + 4);
        file.insert(file.end(), data.begin(), data.end());
        Put32(file, static_cast<std::uint32_t>(
                        crc32(0, file.data() + start, static_cast<uInt>(file.size() - start))));
    };
    Bytes header;
    Put32(header, width);
    Put32(header, height);
    header.insert(header.end(), {8, 2, 0, 0, static_cast<std::uint8_t>(interlaced ? 1 : 0)});
    chunk("IHDR", header);
    Bytes zeros(64, 0);
    Bytes packed(compressBound(zeros.size()));
    uLongf size = packed.size();
    compress(packed.data(), &size, zeros.data(), zeros.size());
    packed.resize(size);
    chunk("IDAT", packed);
    chunk("IEND", {});
    return file;
}

// A small JPEG with its size patched to width x height, cut shortly after the scan header.
Bytes ClaimingJpeg(std::uint16_t width, std::uint16_t height, const QString& dir) {
    const std::string path = QFile::encodeName(dir + QStringLiteral("/small.jpg")).toStdString();
    {
        vimbra::PixelLayout layout;
        layout.width = 64;
        layout.height = 64;
        vimbra::FileOutput out(path);
        vimbra::JpegWriter writer(layout, 85, out);
        std::vector<std::uint8_t> row(layout.rowBytes(), 128);
        for (int y = 0; y < layout.height; ++y)
            writer.writeRow(row.data());
        writer.finish();
        out.commit();
    }
    QFile f(QString::fromStdString(path));
    f.open(QIODevice::ReadOnly);
    const QByteArray all = f.readAll();
    Bytes b(all.begin(), all.end());
    for (std::size_t i = 2; i + 9 < b.size(); ++i) {
        if (b[i] == 0xFF && b[i + 1] == 0xC0) {
            b[i + 5] = static_cast<std::uint8_t>(height >> 8);
            b[i + 6] = static_cast<std::uint8_t>(height);
            b[i + 7] = static_cast<std::uint8_t>(width >> 8);
            b[i + 8] = static_cast<std::uint8_t>(width);
        }
        if (b[i] == 0xFF && b[i + 1] == 0xDA) {
            b.resize(i + 2 + (std::size_t{b[i + 2]} << 8 | b[i + 3]) + 20);
            break;
        }
    }
    return b;
}

void ReadEveryRow(vimbra::RowSource& source) {
    std::vector<std::uint8_t> row(source.layout().rowBytes());
    for (int y = 0; y < source.layout().height; ++y)
        source.readRow(row.data());
}

// The peak resident size (KB) of a child process that runs `work`.
long ChildPeakKb(const std::function<void()>& work) {
    const pid_t pid = fork();
    if (pid == 0) {
        try {
            work();
        } catch (const std::exception&) {
        }
        _exit(0);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    return usage.ru_maxrss;
}

} // namespace

int main() {
    QTemporaryDir dir;
    const Bytes interlaced = ClaimingPng(10000, 10000, true);
    const Bytes plain = ClaimingPng(10000, 10000, false);
    const Bytes jpeg = ClaimingJpeg(10000, 10000, dir.path());
    auto save = [&dir](const char* name, const Bytes& b) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(reinterpret_cast<const char*>(b.data()), static_cast<qint64>(b.size()));
        return path;
    };
    const QString pngPath = save("claim.png", interlaced);
    const QString plainPath = save("plain.png", plain);
    const QString jpegPath = save("claim.jpg", jpeg);

    const long idle = ChildPeakKb([] {});
    struct Case {
        const char* name;
        std::size_t bytes;
        std::function<void()> work;
    };
    const Case cases[] = {
        {"interlaced PNG, row source", interlaced.size(),
         [&] {
             const auto r = vimbra::MemoryReader(interlaced.data(), interlaced.size(), "claim.png");
             ReadEveryRow(*vimbra::OpenPng(*r));
         }},
        {"interlaced PNG, preview", interlaced.size(),
         [&] { vimbra::LoadPic(pngPath, QSize(428, 306)); }},
        {"PNG, preview", plain.size(), [&] { vimbra::LoadPic(plainPath, QSize(428, 306)); }},
        {"JPEG, row source", jpeg.size(),
         [&] {
             const auto r = vimbra::MemoryReader(jpeg.data(), jpeg.size(), "claim.jpg");
             ReadEveryRow(*vimbra::OpenJpeg(*r));
         }},
        {"JPEG, preview", jpeg.size(), [&] { vimbra::LoadPic(jpegPath, QSize(428, 306)); }},
    };
    std::printf("%-28s %8s %14s\n", "10000 x 10000 claimed by", "bytes", "peak +KB");
    for (const Case& c : cases)
        std::printf("%-28s %8zu %14ld\n", c.name, c.bytes, ChildPeakKb(c.work) - idle);
    return 0;
}
