#pragma once
#include <QSize>

namespace vimbra {

// The show/hide rule of the log panel, on the main window's client area (what is shown), so that
// it holds with any window manager and with none. The panel counts as shown when the client area
// reaches the bottom of the log list.
struct LogPanelGeometry {
    int listView1Bottom = 458 + 176; // top + height of the log list
    int listView1Height = 176;
    int filesListWidth = 486;
};

// Wider than this the pending panel is shown.
inline constexpr int kLogPanelWideWidth = 900;
// The gap kept beside the pending list when the window is narrowed or widened.
inline constexpr int kPendingPanelGap = 18;

bool LogPanelShown(QSize client, const LogPanelGeometry& geometry);

// The client size after a click on the show/hide button. Hiding takes the log's height off and,
// with no pending files, narrows a wide window by the pending list; showing adds the log's height
// and widens a narrow window, since the log spans the whole window.
QSize LogPanelToggledSize(QSize client, const LogPanelGeometry& geometry, bool pendingListEmpty);

} // namespace vimbra
