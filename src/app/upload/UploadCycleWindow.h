#pragma once
#include <QString>

namespace vimbra {

// What the upload cycle sees of the main window: the pending list FilesList, the two side
// panels, the status line, the buttons it switches, the host chooser and the preview. The
// main window implements it; tests may use their own.
class UploadCycleWindow {
public:
    virtual ~UploadCycleWindow() = default;

    // FilesList: rows in queue order, row 0 the head.
    virtual int pendingCount() const = 0;
    virtual void appendPending(const QString& path) = 0;
    virtual void setPendingSize(int row, const QString& sizeText) = 0;
    virtual void removePending(int row) = 0;
    virtual QString pendingPath(int row) const = 0;
    virtual void clearPending() = 0;

    virtual bool pendingPanelShown() const = 0;
    virtual bool logPanelShown() const = 0;
    virtual void setPendingPanelShown(bool shown) = 0;

    // Label1.
    virtual void setStatusLine(const QString& text) = 0;
    // ButtonCancel (with its drop-down).
    virtual void setCancelEnabled(bool enabled) = 0;
    // ButtonCopy and ButtonVisit, once an upload has succeeded.
    virtual void enableLastResultButtons() = 0;
    // UploadHost: the item index of ComboBox1.
    virtual int uploadHost() const = 0;
    // The name of the user's destination chosen in ComboBox1; empty when a built-in host is.
    virtual QString uploadDestination() const = 0;
    // Shows the picture in the preview; throws ImageError when it cannot be loaded.
    virtual void previewPicture(const QString& path) = 0;
    // Ends the program as a normal exit does.
    virtual void endProgram() = 0;
};

} // namespace vimbra
