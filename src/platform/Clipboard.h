#pragma once
#include <QImage>
#include <QObject>
#include <QString>

namespace vimbra {

// The system clipboard: text and pictures, with a signal when its content changes. Text set here
// stays pastable after the program has ended, as long as nothing else was copied meanwhile
// (where the desktop keeps clipboard content in the program that set it, the implementation
// hands the text on when it is destroyed at the end of the program).
class Clipboard : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~Clipboard() override = default;
    virtual void setText(const QString& text) = 0;
    virtual QString text() const = 0;
    virtual void setImage(const QImage& image) = 0;
    virtual bool hasImage() const = 0;
    virtual QImage image() const = 0;
    // The picture as the program that copied it offers it, still encoded: the bytes of a PNG, BMP
    // or JPEG file; empty when it offers none of these. Unlike image() this holds only the file's
    // bytes, so a large picture can go to the program's own decoders row by row.
    virtual QByteArray encodedImage() const { return {}; }
    // Whether `text` set here can stay pastable after the program has ended: false when it is
    // larger than what is kept then, so that the user can be told when copying it.
    virtual bool canKeepAfterExit(const QString& /*text*/) const { return true; }
Q_SIGNALS:
    void changed();
};

} // namespace vimbra
