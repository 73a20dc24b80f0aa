#include "app/log/LogPanelRule.h"

namespace vimbra {

bool LogPanelShown(QSize client, const LogPanelGeometry& geometry) {
    return client.height() >= geometry.listView1Bottom;
}

QSize LogPanelToggledSize(QSize client, const LogPanelGeometry& geometry, bool pendingListEmpty) {
    int width = client.width();
    int height = client.height();
    const int pendingPanel = geometry.filesListWidth + kPendingPanelGap;
    if (LogPanelShown(client, geometry)) {
        height -= geometry.listView1Height;
        if (width > kLogPanelWideWidth && pendingListEmpty)
            width -= pendingPanel;
    } else {
        height += geometry.listView1Height;
        if (width < kLogPanelWideWidth)
            width += pendingPanel;
    }
    return {width, height};
}

} // namespace vimbra
