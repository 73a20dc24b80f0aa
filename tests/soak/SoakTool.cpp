// Helpers of the soak run.
//   soak_tool pictures DIR   writes the base pictures (BMP, PNG, JPEG small and large, a GIF)
//   soak_tool logrows FILE   reads an upload log as the program reads it and prints each
//                            row's address; exit status 1 when it cannot be read
#include "../imaging/Pictures.h"
#include "imaging/BmpCodec.h"
#include "storage/UploadLogFile.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

using namespace vimbra;

namespace {

int Pictures(const std::string& dir) {
    // Small ones go out as they are; the large ones lie above the soak's size threshold and
    // are re-encoded.
    const Bitmap small = test::PhotoBitmap(96, 64, 3);
    const Bitmap large = test::NoiseBitmap(420, 300, 5);
    test::WritePng(small, dir + "/small.png");
    test::WriteJpeg(small, 90, dir + "/small.jpg");
    WriteBmp(small, dir + "/small.bmp");
    test::WritePng(large, dir + "/large.png");
    test::WriteJpeg(large, 100, dir + "/large.jpg");
    WriteBmp(large, dir + "/large.bmp");
    static const unsigned char kGif[] = {'G',  'I',  'F',  '8',  '9',  'a',  0x01, 0x00, 0x01,
                                         0x00, 0x80, 0x00, 0x00, 0xff, 0xff, 0xff, 0x00, 0x00,
                                         0x00, 0x2c, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01,
                                         0x00, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3b};
    std::ofstream(dir + "/small.gif", std::ios::binary)
        .write(reinterpret_cast<const char*>(kGif), sizeof kGif);
    return 0;
}

int LogRows(const char* file) {
    ListViewTable table{UploadLogCaptions(), {}};
    const FileResult result = LoadListViewXML(table, QString::fromLocal8Bit(file));
    if (!result) {
        std::fprintf(stderr, "soak_tool: %s\n", qPrintable(result.error));
        return 1;
    }
    for (const QStringList& row : table.rows)
        std::printf("%s\n", qPrintable(row.value(3)));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "pictures") == 0)
        return Pictures(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "logrows") == 0)
        return LogRows(argv[2]);
    std::fprintf(stderr, "usage: soak_tool pictures DIR | logrows FILE\n");
    return 2;
}
