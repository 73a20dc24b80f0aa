#include "platform/Platform.h"

#include "platform/Clipboard.h"
#include "platform/Clock.h"
#include "platform/ContextMenus.h"
#include "platform/DesktopNotifications.h"
#include "platform/Dialogs.h"
#include "platform/GlobalHotKey.h"
#include "platform/HandOffChannel.h"
#include "platform/Paths.h"
#include "platform/PointerPixels.h"
#include "platform/PreferenceStore.h"
#include "platform/ScreenGrabber.h"
#include "platform/SecretStore.h"
#include "platform/ShellOpen.h"
#include "platform/SingleInstance.h"
#include "platform/TaskbarProgress.h"
#include "platform/TrayIcon.h"
#include "platform/WindowSystem.h"

namespace vimbra {

Platform::Platform() = default;
Platform::Platform(Platform&&) noexcept = default;
Platform& Platform::operator=(Platform&&) noexcept = default;
Platform::~Platform() = default;

} // namespace vimbra
