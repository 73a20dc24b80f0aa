#pragma once
// The Linux platform: the one place that picks, at start, among the implementation families of
// this folder (x11/, portal/, desktop/, handoff/). Programs above platform/ include this header,
// never a family's.
#include "platform/Platform.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>
#include <memory>

class QWidget;

namespace vimbra {

class DesktopWindows;
class EndRequests;
class HandOffClient;
class SecretStore;

// The platform of the running program on Linux. Needs a QApplication.
Platform MakeLinuxPlatform();

// True on a Wayland session, whether the toolkit draws through its wayland plugin or through
// XWayland: the desktop takes every picture through its portal, places the area selection's
// windows and lists the windows to pick in its own chooser.
bool CapturesThroughPortal();

// The other windows of the desktop for the program's own window picker: on X11 (the toolkit's
// xcb plugin); null elsewhere.
std::unique_ptr<DesktopWindows> MakeLinuxDesktopWindows();

// SIGTERM, SIGHUP and SIGINT as requests to end, delivered from the event loop. Made before the
// platform and destroyed after it; one per process.
std::unique_ptr<EndRequests> MakeSignalEndRequests();

// The platform's dialogs (message boxes, questions, file and folder dialogs) belong to `owner`.
void SetDialogOwner(Platform& platform, QWidget* owner);

// Where the desktop's portal takes the pictures: asks it once whether it shares single windows
// (the question may start the portal) and calls `learned` when the answer is in. Does nothing
// elsewhere.
void LearnWindowSharing(Platform& platform, std::function<void()> learned);

// The preference store and the folders, for a program without windows (vimbra-upload).
std::unique_ptr<PreferenceStore> MakeLinuxPreferenceStore();
std::unique_ptr<Paths> MakeLinuxPaths();

// The desktop's secret service (service name "Vimbra Uploader"), for the program and
// vimbra-upload alike: the tokens of the user's destinations.
std::unique_ptr<SecretStore> MakeLinuxSecretStore();

// What the hand-off sender (vimbra-send) needs: the sending end of the hand-off socket, the
// single-instance and start locks, and the detached start of the program.
struct LinuxSender {
    std::unique_ptr<HandOffClient> client; // to the socket of the running full instance
    // True while a full instance holds the single-instance lock.
    std::function<bool()> instanceAlive;
    // Takes the start lock that senders share (waiting up to 2 minutes); null, and why, when it
    // cannot be had. Held while the returned object lives.
    std::function<std::shared_ptr<void>(QString& error)> holdStartLock;
    // Starts `program` detached with `args`, handing it the start lock held now, if any: its
    // process id, or -1 (and why).
    std::function<qint64(const QString& program, const QStringList& args, QString& error)>
        startProgram;
    // True when nobody holds the start lock.
    std::function<bool()> startLockFree;
    // True while the process runs.
    std::function<bool(qint64 pid)> processRuns;

    LinuxSender();
    LinuxSender(LinuxSender&&) noexcept;
    ~LinuxSender();
};

// The sender's side, its socket answering within `replyTimeoutMs`.
LinuxSender MakeLinuxSender(int replyTimeoutMs);

} // namespace vimbra
