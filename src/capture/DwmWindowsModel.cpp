#include "capture/DwmWindowsModel.h"

#include <QRect>
#include <Qt>
#include <algorithm>
#include <cmath>

namespace vimbra {

namespace {

QRect destination(const CellRect& r) {
    return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

// The column count: the square root of N + 1, rounded up, exact for perfect squares.
int columnCount(std::size_t windowCount) {
    const auto cells = static_cast<long long>(windowCount) + 1;
    auto k = static_cast<long long>(std::ceil(std::sqrt(static_cast<double>(cells))));
    while (k > 1 && (k - 1) * (k - 1) >= cells)
        --k;
    while (k * k < cells)
        ++k;
    return static_cast<int>(k);
}

} // namespace

bool IsInside(int x, int y, const CellRect& r) {
    return r.left <= x && x <= r.right && r.top <= y && y <= r.bottom;
}

DwmWindowsModel::DwmWindowsModel(DesktopWindows& desktop, ThumbnailRenderer& renderer)
    : desktop_(desktop), renderer_(renderer) {}

ThumbId DwmWindowsModel::SetThumb(NativeWindow source, const CellRect& rect, std::uint8_t opacity) {
    const ThumbId id = renderer_.registerThumbnail(source);
    UpdateThumb(id, rect, opacity);
    return id;
}

void DwmWindowsModel::UpdateThumb(ThumbId id, const CellRect& rect, std::uint8_t opacity) {
    if (id != 0)
        renderer_.updateThumbnail(id, destination(rect), opacity);
}

void DwmWindowsModel::Start(QSize screen, const std::vector<TaskbarWindow>& windows) {
    HoverEnabled_ = true;
    const NativeWindow desktopWindow = desktop_.desktopWindow();
    BackdropThumb =
        SetThumb(desktopWindow, CellRect{0, 0, screen.width(), screen.height()}, BackdropOpacity);

    const int k = columnCount(windows.size());
    const int w = screen.width() / k;
    const int h = screen.height() / k;
    int row = 0;
    int column = -1;
    const auto append = [&](NativeWindow window) {
        ++column;
        if (column > k - 1) {
            ++row;
            column = 0;
        }
        thumb t;
        t.Wnd = window;
        t.Cell = CellRect{column * w + CellMargin, row * h, (column + 1) * w - 2 * CellMargin,
                          (row + 1) * h};
        t.ThumbId = SetThumb(window, t.Cell, CellOpacity);
        Thumbs_.push_back(t);
    };
    for (const TaskbarWindow& window : windows)
        if (!window.title.isEmpty())
            append(window.window);
    append(desktopWindow);
}

void DwmWindowsModel::FormMouseMove(int x, int y) {
    if (!HoverEnabled_)
        return;
    for (const thumb& t : Thumbs_)
        UpdateThumb(t.ThumbId, t.Cell, IsInside(x, y, t.Cell) ? HoverOpacity : CellOpacity);
}

std::optional<NativeWindow> DwmWindowsModel::FormMouseUp(Button button, int x, int y) {
    for (const thumb& t : Thumbs_) {
        if (!IsInside(x, y, t.Cell))
            continue;
        if (button == Button::Left) {
            if (t.Wnd != 0 && t.Wnd != desktop_.desktopWindow())
                desktop_.activate(t.Wnd);
            return t.Wnd;
        }
        if (button == Button::Right)
            return NativeWindow{0};
    }
    return std::nullopt;
}

bool DwmWindowsModel::FormKeyUp(int key) {
    return key == Qt::Key_Escape;
}

void DwmWindowsModel::FormClose() {
    for (const thumb& t : Thumbs_)
        if (t.ThumbId != 0)
            renderer_.unregisterThumbnail(t.ThumbId);
    if (BackdropThumb != 0)
        renderer_.unregisterThumbnail(BackdropThumb);
    BackdropThumb = 0;
    Thumbs_.clear();
}

void DwmWindowsModel::DropWindow(NativeWindow window) {
    for (const thumb& t : Thumbs_)
        if (t.Wnd == window && t.ThumbId != 0)
            renderer_.unregisterThumbnail(t.ThumbId);
    std::erase_if(Thumbs_, [&](const thumb& t) { return t.Wnd == window; });
}

} // namespace vimbra
