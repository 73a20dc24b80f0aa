#include "hosts/UploadProgress.h"

#include "hosts/HostWindow.h"
#include "net/HttpCli.h"
#include "platform/TaskbarProgress.h"

namespace vimbra {

namespace {
TaskbarProgress::State ToState(std::uint8_t state) {
    switch (state) {
    case 0:
        return TaskbarProgress::State::None;
    case 1:
        return TaskbarProgress::State::Indeterminate;
    case 4:
        return TaskbarProgress::State::Error;
    default:
        return TaskbarProgress::State::Normal;
    }
}
} // namespace

bool TaskbarProgressOps::available() const {
    return taskbar_.available();
}

void TaskbarProgressOps::SetTaskbarProgress(std::uint64_t completed, std::uint64_t total) {
    if (available())
        taskbar_.setValue(completed, total);
}

void TaskbarProgressOps::ClearTaskbarProgress() {
    if (!available() || state_ == 0)
        return;
    taskbar_.setState(TaskbarProgress::State::None);
    state_ = 0;
}

void TaskbarProgressOps::SetTaskbarProgressState(std::uint8_t state) {
    if (!available() || state == state_)
        return;
    taskbar_.setState(ToState(state));
    state_ = state;
}

void HttpCli1SendData(HostWindow& window, TaskbarProgressOps& taskbar, std::int64_t length) {
    const std::int64_t maximum = window.progressMaximum();
    std::int64_t position = window.progressPosition() + length;
    if (position > maximum)
        position = maximum;
    window.setProgressPosition(position);
    if (taskbar.available() && taskbar.state() != 1)
        taskbar.SetTaskbarProgress(static_cast<std::uint64_t>(window.progressPosition()),
                                   static_cast<std::uint64_t>(window.progressMaximum()));
}

void HttpCli1Cookie(HostWindow& window, const QByteArray& value) {
    window.setCookieText(window.cookieText() + value);
}

void BindHttpCli1Events(HttpCli& client, HostWindow& window, TaskbarProgressOps& taskbar) {
    client.OnSendData = [&window, &taskbar](std::int64_t length) {
        HttpCli1SendData(window, taskbar, length);
    };
    client.OnCookie = [&window](const QByteArray& value) { HttpCli1Cookie(window, value); };
}

} // namespace vimbra
