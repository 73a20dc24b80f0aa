/*
 * Paints the cell the standard way first, then the lines, so that a cell's background or selection
 * cannot cover them.
 */
#include "controls/GridLineDelegate.h"

#include <QPainter>

namespace vimbra {

GridLineDelegate::GridLineDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

void GridLineDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
    QStyledItemDelegate::paint(painter, option, index);
    const QRect r = option.rect;
    // The view's painter serves other cells too, so the pen is put back afterwards.
    painter->save();
    painter->setPen(line_);
    painter->drawLine(r.topRight(), r.bottomRight());
    painter->drawLine(r.bottomLeft(), r.bottomRight());
    painter->restore();
}

} // namespace vimbra
