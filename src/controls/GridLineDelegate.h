#pragma once
#include <QColor>
#include <QStyledItemDelegate>

namespace vimbra {

// Draws a report list's cells with thin grid lines on their right and bottom edges. Done here
// rather than with a style sheet, which would route every cell of the list through the much
// slower style-sheet painting each time the list repaints.
class GridLineDelegate : public QStyledItemDelegate {
public:
    explicit GridLineDelegate(QObject* parent = nullptr);
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

private:
    QColor line_{0xd8, 0xd8, 0xd8};
};

} // namespace vimbra
