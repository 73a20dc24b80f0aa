#pragma once
// Upload progress on the taskbar entry and the progress bar while a body goes out.
#include <QByteArray>

#include <cstdint>

namespace vimbra {

class TaskbarProgress;
class HostWindow;
class HttpCli;

// The three taskbar operations, with the last state passed on (0 none, 1 indeterminate,
// 4 error). All do nothing when the desktop offers no taskbar progress.
class TaskbarProgressOps {
public:
    explicit TaskbarProgressOps(TaskbarProgress& taskbar) : taskbar_(taskbar) {}
    bool available() const;
    std::uint8_t state() const { return state_; }

    void SetTaskbarProgress(std::uint64_t completed, std::uint64_t total);
    void ClearTaskbarProgress();
    void SetTaskbarProgressState(std::uint8_t state);

private:
    TaskbarProgress& taskbar_;
    std::uint8_t state_ = 0;
};

// OnSendData of HttpCli1: the bar moves by length (within its maximum) and, unless the taskbar
// shows the indeterminate state, the taskbar follows the bar.
void HttpCli1SendData(HostWindow& window, TaskbarProgressOps& taskbar, std::int64_t length);
// OnCookie of HttpCli1: the Set-Cookie value is appended to CookieText, nothing in between.
void HttpCli1Cookie(HostWindow& window, const QByteArray& value);
// Binds both events of the upload client to the window and the taskbar.
void BindHttpCli1Events(HttpCli& client, HostWindow& window, TaskbarProgressOps& taskbar);

} // namespace vimbra
