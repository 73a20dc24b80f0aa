#pragma once
#include <QObject>

class QWidget;

namespace vimbra {

class DesktopWindows;

// Keeps the form that owns it above all normal windows while AlwaysOnTop is set. Leaving it
// (destruction) does not reset the form's state.
class TTopMostWindow : public QObject {
    Q_OBJECT
public:
    // The owner's native window is created here if it does not exist yet.
    TTopMostWindow(QWidget* owner, DesktopWindows& desktop);

    bool AlwaysOnTop() const { return AlwaysOnTop_; }
    // Does nothing when the value stays; otherwise OnBeforeChange, store, apply, OnAfterChange.
    void setAlwaysOnTop(bool value);
    // Puts the form into the band AlwaysOnTop names; its place and size stay.
    virtual void ApplyAlwaysOnTop();

    QWidget* FormHandle() const { return FormHandle_; }

Q_SIGNALS:
    void OnBeforeChange(QObject* sender);
    void OnAfterChange(QObject* sender);

private:
    QWidget* FormHandle_;
    DesktopWindows& desktop_;
    bool AlwaysOnTop_ = false;
};

} // namespace vimbra
