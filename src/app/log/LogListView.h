#pragma once
#include "storage/UploadLogFile.h"

class QTreeWidget;

namespace vimbra {

// Makes the main window's tree widget the log list: the four columns with their widths, grid
// lines, whole-row single selection, no editing in place, the hint and a custom context menu.
void SetupLogListView(QTreeWidget* list);

// The rows of the list as plain data, and back.
ListViewTable LogListTable(const QTreeWidget* list);
void SetLogListRows(QTreeWidget* list, const std::vector<QStringList>& rows);

} // namespace vimbra
