#pragma once
// The picture of the capture editor: shows the capture with its marks at a zoom, and turns
// the pointer into picture pixels for the session. It only paints and forwards.
//
// The zoom is device pixels per picture pixel: at 1 every pixel of the capture is one pixel of
// the screen, at every desktop scale (the view then has fewer points than the capture pixels).
#include "editor/Mark.h"

#include <QHash>
#include <QImage>
#include <QWidget>

class QPainter;

namespace vimbra::editor {

class EditSession;

class EditorCanvas final : public QWidget {
    Q_OBJECT
public:
    EditorCanvas(EditSession& session, QWidget* parent);

    void setZoom(qreal devicePixelsPerPixel);
    qreal zoom() const { return zoom_; }
    // The picture pixel under a point of the view (fractional: a pixel spans x .. x + 1).
    QPointF pictureAt(QPointF point) const;
    // The view's points that show any of these picture pixels.
    QRect toView(const QRect& pixels) const;
    // Draws the picture pixels again (the whole view when empty and `all`).
    void redraw(const QRect& pixels);

Q_SIGNALS:
    // Something the window shows beside the picture may have changed (undo, selection).
    void edited();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    qreal ratio() const;
    void rescale();
    // The pixelated or blurred look of an area mark, kept while the mark stays as it is.
    const QImage& tile(const Mark& mark);
    void paintPendingBlocks(QPainter& painter, const QRect& area);

    EditSession& session_;
    qreal zoom_ = 1;
    QImage shown_; // the capture at the zoom, in device pixels
    struct Tile {
        QRect area;
        Tool kind;
        QImage image;
    };
    QHash<int, Tile> tiles_;
    Tile pendingTile_;
};

} // namespace vimbra::editor
