#include "MainFormFixture.h"

#include "app/PreviewPane.h"

#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QToolButton>

using namespace vimbra;

namespace {
QString SavePicture(const QTemporaryDir& dir, const char* name, QSize size, const char* format) {
    QImage img(size, QImage::Format_RGB32);
    img.fill(QColor(30, 120, 200));
    const QString path = dir.filePath(QLatin1String(name));
    EXPECT_TRUE(img.save(path, format));
    return path;
}

// Qt writes no GIF, so the test makes one: 7-bit literal codes, a clear code every 100 pixels
// so the code width stays at 8 bits and the data needs no compression.
QString SaveGif(const QTemporaryDir& dir, const char* name, int w, int h) {
    QByteArray gif("GIF89a");
    auto le16 = [&gif](int v) {
        gif.append(char(v & 0xff));
        gif.append(char((v >> 8) & 0xff));
    };
    le16(w);
    le16(h);
    gif.append(char(0xF6)).append('\0').append('\0'); // 128-entry global colour table
    for (int i = 0; i < 128; ++i)
        gif.append(char(i * 2)).append(char(255 - i)).append(char(100));
    gif.append(char(0x2C));
    le16(0);
    le16(0);
    le16(w);
    le16(h);
    gif.append('\0').append(char(7)); // no local table; minimum code size 7
    QByteArray codes;
    for (int i = 0; i < w * h; ++i) {
        if (i % 100 == 0)
            codes.append(char(128)); // clear
        codes.append(char(i % 128));
    }
    codes.append(char(129)); // end of information
    for (qsizetype at = 0; at < codes.size(); at += 255) {
        const QByteArray block = codes.mid(at, 255);
        gif.append(char(block.size())).append(block);
    }
    gif.append('\0').append(char(0x3B));
    const QString path = dir.filePath(QLatin1String(name));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(gif);
    return path;
}
} // namespace

TEST_F(MainFormFixture, PreviewScalesPicturesKeepsGifsAndIgnoresOtherFiles) {
    auto form = makeForm();
    const auto& c = form->controls();
    ASSERT_FALSE(c.ButtonCopyImage->isEnabled());

    LoadPic(SavePicture(home, "wide.png", QSize(100, 50), "PNG"), c, form->state());
    EXPECT_EQ(c.Image1->pixmap().size(), QSize(428, 214));
    EXPECT_EQ(form->state().LastPictureClip.size(), QSize(100, 50));
    EXPECT_TRUE(c.ButtonCopyImage->isEnabled());

    LoadPic(SavePicture(home, "tall.bmp", QSize(400, 600), "BMP"), c, form->state());
    EXPECT_EQ(c.Image1->pixmap().size(), QSize(204, 306));
    EXPECT_EQ(form->state().LastPictureClip.size(), QSize(400, 600));

    // Neither a GIF nor another kind of file touches the clipboard copy.
    const QString notes = home.filePath(QStringLiteral("notes.txt"));
    QFile(notes).open(QIODevice::WriteOnly);
    LoadPic(notes, c, form->state());
    EXPECT_EQ(c.Image1->pixmap().size(), QSize(204, 306));
    LoadPic(SaveGif(home, "anim.gif", 30, 20), c, form->state());
    EXPECT_EQ(c.Image1->pixmap().size(), QSize(30, 20));
    EXPECT_EQ(form->state().LastPictureClip.size(), QSize(400, 600));
}
