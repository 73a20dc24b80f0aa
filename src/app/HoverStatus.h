#pragma once
#include <QObject>
#include <functional>

namespace vimbra {

// Shows a widget's hint in the status bar while the pointer is over it and clears it on leave
// (the flat image buttons of the main window).
class HoverStatus : public QObject {
    Q_OBJECT
public:
    HoverStatus(std::function<void(const QString&)> setStatus, QObject* parent);
    void watch(QWidget* widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void(const QString&)> setStatus_;
};

} // namespace vimbra
