#pragma once
#include <QSize>

namespace vimbra {

// Client sizes of the main window. The full design is 994 x 654; the pending panel (from x = 500)
// takes the list's width plus 18, the log panel the list's height. Sizes are of the client area,
// so the rules hold with any window manager.
struct PanelSizes {
    static constexpr int kFullWidth = 994;
    static constexpr int kFullHeight = 654;
    static constexpr int kFilesListWidth = 486;
    static constexpr int kLogListHeight = 176;
    static constexpr int kPendingCut = kFilesListWidth + 18;

    static QSize clientSize(bool pendingShown, bool logShown) {
        return {pendingShown ? kFullWidth : kFullWidth - kPendingCut,
                logShown ? kFullHeight : kFullHeight - kLogListHeight};
    }
    static bool pendingShown(QSize client) { return client.width() > kFullWidth - kPendingCut; }
    static bool logShown(QSize client) { return client.height() > kFullHeight - kLogListHeight; }
};

} // namespace vimbra
