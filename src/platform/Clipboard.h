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
    // What becomes of `text` set here once the program has ended, so that the user can be told
    // when copying it.
    enum class AfterExit {
        Kept,         // it stays pastable
        TooLarge,     // it is larger than what is kept then
        WhileRunning, // nothing keeps it here: it goes with the program
    };
    virtual AfterExit afterExit(const QString& /*text*/) const { return AfterExit::Kept; }
    // False while the desktop does not let the program read the clipboard (a Wayland desktop
    // while none of the program's windows has the keyboard focus): it then looks empty.
    virtual bool readableNow() const { return true; }
Q_SIGNALS:
    void changed();
};

} // namespace vimbra
