#pragma once
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>

class QWidget;

namespace vimbra {

// Paints a window at most once per frame. Qt paints the dirty parts of a window whenever the
// event loop comes round, and during a fast run of uploads that is several times per picture,
// each time laying out every row of the pending list again. Nobody sees more than one frame per
// screen refresh, so requests that come sooner are held back and answered together at the next
// frame; nothing that was asked for is lost.
class RepaintPacer : public QObject {
public:
    RepaintPacer(QWidget* window, int frameMilliseconds);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void paintNow();

    int frame_;
    QElapsedTimer sinceLastPaint_;
    QTimer held_;
    QPointer<QObject> heldFor_;
    bool replaying_ = false;
};

} // namespace vimbra
