#pragma once
#include <QLabel>

namespace vimbra {

// A label (text or picture) that reacts to a left click, with the hand cursor: the clickable
// pictures and address labels of the main and the about window.
class TClickLabel : public QLabel {
    Q_OBJECT
public:
    explicit TClickLabel(QWidget* parent = nullptr);

Q_SIGNALS:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool pressed_ = false;
};

} // namespace vimbra
