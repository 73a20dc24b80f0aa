#pragma once
#include "app/log/LogPanelRule.h"

#include <QSize>

namespace vimbra {

// Client sizes of the main window. The full design is 994 x 654; the pending panel (from x = 500)
// takes the list's width plus the gap beside it, the log panel the log list's height. Sizes are
// of the client area, so the rules hold with any window manager. Which panel counts as shown is
// the log panel's own rule (LogPanelRule), so the two never disagree.
struct PanelSizes {
    static constexpr LogPanelGeometry kDesign{};
    static constexpr int kFullWidth = 994;
    static constexpr int kFullHeight = 654;

    static QSize clientSize(bool pendingShown, bool logShown) {
        return {pendingShown ? kFullWidth : kFullWidth - kDesign.filesListWidth - kPendingPanelGap,
                logShown ? kFullHeight : kFullHeight - kDesign.listView1Height};
    }
    static bool pendingShown(QSize client) { return client.width() > kLogPanelWideWidth; }
    static bool logShown(QSize client) { return LogPanelShown(client, kDesign); }
};

} // namespace vimbra
