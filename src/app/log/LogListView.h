#pragma once
#include "storage/UploadLogFile.h"

class QTreeWidget;
class QTreeWidgetItem;

namespace vimbra {

// Makes the main window's tree widget the log list: the four columns with their widths, grid
// lines, whole-row single selection, no editing in place, the hint and a custom context menu.
void SetupLogListView(QTreeWidget* list);

// The rows of the list as plain data, as shown (its columns), and as the log file keeps them (the
// upload log's extras, kept with each row's item, after its columns); and back.
ListViewTable LogListTable(const QTreeWidget* list);
ListViewTable LogFileTable(const QTreeWidget* list);
void SetLogListRows(QTreeWidget* list, const std::vector<QStringList>& rows);
// A row item from its texts: the columns, then the extras.
QTreeWidgetItem* NewLogRow(const QStringList& row);
// An extra of a row (index into UploadLogExtras()); empty when it has none.
QString LogRowExtra(const QTreeWidgetItem* item, int extra);

} // namespace vimbra
