#pragma once
// A tool button that is only its icon: no frame, no padding, the icon centred. Its looks come
// from the icon's modes: Normal, Active while the mouse is over it, Disabled.
//
// Drawn here rather than through a style sheet: a widget with its own style sheet gets a
// style-sheet style of its own, whose rule parsing and polishing cost the main window's start
// time and memory for ten buttons that never show a frame.
#include <QToolButton>

namespace vimbra {

class FlatIconButton final : public QToolButton {
    Q_OBJECT
public:
    explicit FlatIconButton(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace vimbra
