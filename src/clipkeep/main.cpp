// vimbra-clipkeep: keeps clipboard text pastable on X11 after the program that set it has ended.
// Reads the text from standard input, takes the clipboard of the display named by --display (else
// by DISPLAY), reports that on standard output and serves the text until another program takes
// the clipboard.
#include "clipkeep/SelectionKeeper.h"
#include "platform/ClipboardKeeperProtocol.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <string>

namespace {

// The whole of standard input; false when it is empty, unreadable or over the size limit.
bool ReadInput(std::string& text) {
    char buffer[65536];
    for (;;) {
        const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
        if (n == 0)
            return !text.empty();
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        text.append(buffer, static_cast<std::size_t>(n));
        if (text.size() > vimbra::kClipKeeperMaxBytes)
            return false;
    }
}

bool WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Lets go of the starter's pipes, so that nobody waits on the keeper's end of them.
void ReleaseStdio() {
    const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null < 0)
        return;
    dup2(null, STDIN_FILENO);
    dup2(null, STDOUT_FILENO);
    close(null);
}

} // namespace

int main(int argc, char** argv) {
    std::string display;
    if (argc == 3 && argv[1] == vimbra::kClipKeeperDisplayOption && argv[2][0] != '\0') {
        display = argv[2];
    } else if (argc != 1) {
        std::fputs("usage: vimbra-clipkeep [--display DISPLAY] <TEXT\n"
                   "Keeps TEXT on the clipboard of the X display DISPLAY (default: $DISPLAY)\n"
                   "until another program takes the clipboard.\n",
                   stderr);
        return 2;
    }
    // A starter that has gone away must not end the keeper when it reports.
    std::signal(SIGPIPE, SIG_IGN);
    std::string text;
    if (!ReadInput(text))
        return 2;
    // Hold no folder busy.
    if (chdir("/") != 0)
        return 1;
    std::unique_ptr<vimbra::clipkeep::SelectionKeeper> keeper =
        vimbra::clipkeep::SelectionKeeper::Open(std::move(text), display);
    if (!keeper || !keeper->Take())
        return 1;
    WriteAll(STDOUT_FILENO, vimbra::kClipKeeperReady);
    ReleaseStdio();
    keeper->ServeUntilCleared();
    return 0;
}
