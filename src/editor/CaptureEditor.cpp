/*
 * Runs the editor window in its own event loop and turns every outcome but Accepted into a null
 * image.
 */
#include "editor/CaptureEditor.h"

#include "editor/EditorWindow.h"

namespace vimbra::editor {

QImage WindowCaptureEditor::edit(const QImage& picture) {
    EditorWindow window(picture, confirmDrop_);
    window.setWindowModality(Qt::ApplicationModal);
    window.show();
    window.raise();
    window.activateWindow();
    if (window.exec() != QDialog::Accepted)
        return {};
    return window.result();
}

} // namespace vimbra::editor
