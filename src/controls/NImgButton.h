#pragma once
#include <QPixmap>
#include <QWidget>

namespace vimbra {

// A button made of pictures: shows PictureNormal at rest, PictureHover while the pointer is over
// it and after a release, PictureDown while a mouse button is held, PictureDisabled while
// disabled, and PictureSelected at rest instead of PictureNormal while IsDown is set. It sizes
// itself to the picture shown (automatic sizing) and raises clicked() like any button.
class TNImgButton : public QWidget {
    Q_OBJECT
public:
    // What is shown: 0 normal (or selected), 1 hover, 2 pressed.
    enum MouseStates { Normal = 0, Hover = 1, Pressed = 2 };

    explicit TNImgButton(QWidget* parent = nullptr);

    bool IsDown() const { return isDown_; }
    void setIsDown(bool down);

    const QPixmap& PictureNormal() const { return normal_; }
    const QPixmap& PictureHover() const { return hover_; }
    const QPixmap& PictureDown() const { return down_; }
    const QPixmap& PictureDisabled() const { return disabled_; }
    const QPixmap& PictureSelected() const { return selected_; }
    // Writing PictureNormal also shows it; the other pictures are only kept.
    void setPictureNormal(const QPixmap& p);
    void setPictureHover(const QPixmap& p) { hover_ = p; }
    void setPictureDown(const QPixmap& p) { down_ = p; }
    void setPictureDisabled(const QPixmap& p) { disabled_ = p; }
    void setPictureSelected(const QPixmap& p) { selected_ = p; }

    int MouseState() const { return mouseState_; }
    // The picture on display (one of the five, or empty).
    const QPixmap& shownPicture() const { return shown_; }

    bool AutoSize() const { return autoSize_; }
    void setAutoSize(bool on);

    QSize sizeHint() const override;

Q_SIGNALS:
    void OnMouseEnter(vimbra::TNImgButton* sender);
    void OnMouseLeave(vimbra::TNImgButton* sender);
    void OnMouseDown(Qt::MouseButton button, QPoint pos);
    void OnMouseMove(QPoint pos);
    void OnMouseUp(Qt::MouseButton button, QPoint pos);
    // Left button pressed and released over the control.
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void showPicture(const QPixmap& p);

    QPixmap down_, normal_, hover_, disabled_, selected_;
    QPixmap shown_;
    bool isDown_ = false;
    bool autoSize_ = true;
    int mouseState_ = Normal;
};

} // namespace vimbra
