#include "app/log/LogListView.h"

#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTreeWidget>

namespace vimbra {

namespace {

// Draws the grid lines of a report view: one line under each cell and one at its right edge.
class GridLineDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyledItemDelegate::paint(painter, option, index);
        painter->save();
        painter->setPen(QColor(0xd8, 0xd8, 0xd8));
        painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
        painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
        painter->restore();
    }
};

// The extras are kept as data of the row's first cell, from this role on.
constexpr int kFirstExtraRole = Qt::UserRole + 1;

} // namespace

QTreeWidgetItem* NewLogRow(const QStringList& row) {
    const qsizetype columns = UploadLogCaptions().size();
    auto* item = new QTreeWidgetItem(row.mid(0, columns));
    for (qsizetype e = 0; columns + e < row.size(); ++e)
        if (!row[columns + e].isEmpty())
            item->setData(0, kFirstExtraRole + static_cast<int>(e), row[columns + e]);
    return item;
}

QString LogRowExtra(const QTreeWidgetItem* item, int extra) {
    return item->data(0, kFirstExtraRole + extra).toString();
}

void SetupLogListView(QTreeWidget* list) {
    const QStringList captions = UploadLogCaptions();
    list->setColumnCount(static_cast<int>(captions.size()));
    list->setHeaderLabels(captions);
    const int widths[] = {125, 300, 350, 190};
    for (int c = 0; c < 4; ++c)
        list->setColumnWidth(c, widths[c]);
    list->header()->setStretchLastSection(false);
    list->setRootIsDecorated(false);
    list->setItemsExpandable(false);
    list->setUniformRowHeights(true);
    list->setAllColumnsShowFocus(true);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setItemDelegate(new GridLineDelegate(list));
    list->setToolTip(QStringLiteral("Right-click for menu"));
    list->setContextMenuPolicy(Qt::CustomContextMenu);
}

namespace {
ListViewTable ListTable(const QTreeWidget* list, const QStringList& extras) {
    ListViewTable table;
    const int columns = list->columnCount();
    for (int c = 0; c < columns; ++c)
        table.captions << list->headerItem()->text(c);
    table.extras = extras;
    const int count = list->topLevelItemCount();
    table.rows.reserve(static_cast<size_t>(count));
    for (int r = 0; r < count; ++r) {
        const QTreeWidgetItem* item = list->topLevelItem(r);
        QStringList row;
        for (int c = 0; c < columns; ++c)
            row << item->text(c);
        for (int e = 0; e < extras.size(); ++e)
            row << LogRowExtra(item, e);
        table.rows.push_back(std::move(row));
    }
    return table;
}
} // namespace

ListViewTable LogListTable(const QTreeWidget* list) {
    return ListTable(list, {});
}

ListViewTable LogFileTable(const QTreeWidget* list) {
    return ListTable(list, UploadLogExtras());
}

void SetLogListRows(QTreeWidget* list, const std::vector<QStringList>& rows) {
    list->setUpdatesEnabled(false);
    list->clear();
    QList<QTreeWidgetItem*> items;
    items.reserve(static_cast<qsizetype>(rows.size()));
    for (const QStringList& row : rows)
        items << NewLogRow(row);
    list->addTopLevelItems(items);
    list->setUpdatesEnabled(true);
}

} // namespace vimbra
