#pragma once

#include "platform/BrowserTabService.h"
#include "platform/Clock.h"
#include "platform/DesktopKeys.h"
#include "platform/Dispatcher.h"
#include "platform/Haptics.h"
#include "platform/KeyboardEvents.h"
#include "platform/LoginItems.h"
#include "platform/Notifications.h"
#include "platform/Permissions.h"
#include "platform/Sounds.h"
#include "platform/UserDefaults.h"
#include "platform/Vocabulary.h"
#include "platform/WindowControl.h"
#include "platform/WindowServer.h"
#include "platform/Workspace.h"

namespace kaleidra::platform {

/// Every service the core uses, from one backend. The backend owns the services and
/// outlives every object that holds this.
struct Platform {
    WindowServer* windowServer = nullptr;
    WindowControl* windowControl = nullptr;
    KeyboardEvents* keyboard = nullptr;
    /// The user's permission to steer windows and hear keys; none where the desktop asks none.
    Permissions* permissions = nullptr;
    BrowserTabService* tabs = nullptr;
    Workspace* workspace = nullptr;
    UserDefaults* defaults = nullptr;
    Sounds* sounds = nullptr;
    /// Tactile feedback; none where the machine has none.
    Haptics* haptics = nullptr;
    LoginItems* loginItems = nullptr;
    Clock* clock = nullptr;
    Dispatcher* dispatcher = nullptr;
    /// The desktop's own Alt+Tab, which Kaleidra may take at the user's request; none where
    /// the desktop's key settings cannot be changed from here.
    DesktopKeys* desktopKeys = nullptr;
    /// The desktop's notifications; none where it shows none.
    Notifications* notifications = nullptr;
    /// A made-up desktop (the demo's): placeholder items stand in while it has no windows.
    /// A real desktop without windows shows none.
    bool placeholderWindows = false;
    /// The words of the texts that name a platform thing; every backend gives its own.
    const Vocabulary* words = nullptr;

    /// The platform the shared managers are created with; set once by the program's start.
    static const Platform& current();
    static void install(const Platform& platform);
};

} // namespace kaleidra::platform
