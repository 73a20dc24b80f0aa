#pragma once
// The capture editor's window, "Edit capture": the tools, a small palette, the line width,
// undo and redo, the zoom, and "Done" and "Cancel" around the picture.
#include "editor/EditDocument.h"
#include "editor/EditSession.h"

#include <QDialog>
#include <QHash>
#include <QImage>

#include <functional>

class QAbstractButton;
class QButtonGroup;
class QLabel;
class QScrollArea;

namespace vimbra::editor {

class EditorCanvas;

class EditorWindow final : public QDialog {
    Q_OBJECT
public:
    // `confirmDrop` asks whether a capture with marks may go (Cancel, Escape, closing the
    // window); true lets it go.
    EditorWindow(const QImage& capture, std::function<bool(const QString&)> confirmDrop,
                 QWidget* parent = nullptr);
    ~EditorWindow() override;

    // After Done: the edited picture.
    QImage result() const { return result_; }

    EditSession& session() { return session_; }
    EditorCanvas& canvas() { return *canvas_; }
    QAbstractButton* toolButton(Tool tool) const;
    QAbstractButton* doneButton() const { return done_; }
    QAbstractButton* cancelButton() const { return cancel_; }

    // The zoom at which the whole capture fits the window's screen (never above one to one).
    qreal fitZoom() const;
    void setZoom(qreal zoom);

    void done(int r) override;
    void reject() override;

    static QString DropQuestion();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void chooseTool(Tool tool);
    void refresh();
    bool handleKey(QKeyEvent* event);

    EditDocument document_;
    EditSession session_;
    std::function<bool(const QString&)> confirmDrop_;
    EditorCanvas* canvas_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QButtonGroup* tools_ = nullptr;
    QHash<int, QAbstractButton*> toolButtons_;
    QAbstractButton* undo_ = nullptr;
    QAbstractButton* redo_ = nullptr;
    QAbstractButton* done_ = nullptr;
    QAbstractButton* cancel_ = nullptr;
    QLabel* width_ = nullptr;
    QImage result_;
};

} // namespace vimbra::editor
