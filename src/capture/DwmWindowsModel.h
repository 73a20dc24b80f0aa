#pragma once
#include "platform/DesktopWindows.h"
#include "platform/ThumbnailRenderer.h"

#include <QSize>
#include <cstdint>
#include <optional>
#include <vector>

namespace vimbra {

// A cell of the picker in its client coordinates; both edges count as inside.
struct CellRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool operator==(const CellRect&) const = default;
};

// One cell of the grid: the window it shows, where, and its registered picture.
struct thumb {
    NativeWindow Wnd = 0;
    CellRect Cell;
    vimbra::ThumbId ThumbId = 0;
};

bool IsInside(int x, int y, const CellRect& r);

// The grid of the window picker without its window: lays the cells out, registers their
// pictures, and answers mouse moves, clicks and keys. The window forwards its events here.
class DwmWindowsModel {
public:
    static constexpr int CellMargin = 5;
    static constexpr std::uint8_t BackdropOpacity = 50;
    static constexpr std::uint8_t CellOpacity = 175;
    static constexpr std::uint8_t HoverOpacity = 255;

    enum class Button { Left, Right, Middle };

    DwmWindowsModel(DesktopWindows& desktop, ThumbnailRenderer& renderer);

    // Lays the grid out over `screen` for the listed windows (untitled ones take no cell) and the
    // desktop cell, and registers every picture and the backdrop.
    void Start(QSize screen, const std::vector<TaskbarWindow>& windows);
    // Lights the cells under the mouse, dims the others.
    void FormMouseMove(int x, int y);
    // A released button: the picked window (0 for a cancel) when the picker is to close.
    std::optional<NativeWindow> FormMouseUp(Button button, int x, int y);
    // A released key: true when the picker is to close.
    static bool FormKeyUp(int key);
    // Unregisters every picture and the backdrop.
    void FormClose();
    // Takes a window that has gone away out of the grid.
    void DropWindow(NativeWindow window);

    ThumbId SetThumb(NativeWindow source, const CellRect& rect, std::uint8_t opacity);
    void UpdateThumb(ThumbId id, const CellRect& rect, std::uint8_t opacity);

    const std::vector<thumb>& Thumbs() const { return Thumbs_; }
    bool HoverEnabled() const { return HoverEnabled_; }

private:
    DesktopWindows& desktop_;
    ThumbnailRenderer& renderer_;
    std::vector<thumb> Thumbs_;
    ThumbId BackdropThumb = 0;
    bool HoverEnabled_ = false;
};

} // namespace vimbra
