#pragma once

#include "platform/Platform.h"
#include "platform/qt/BrowserExtensions.h"
#include "platform/qt/QtDispatcher.h"
#include "platform/qt/QtSounds.h"
#include "platform/qt/SettingsUserDefaults.h"
#include "platform/qt/SteadyClock.h"
#include "platform/xdg/XdgLoginItems.h"
#include "platform/xdg/XdgNotifications.h"

namespace kaleidra::platform::xdg {

/// What every Linux desktop backend has alike, whatever shows its windows: the settings,
/// sounds, a clock, the main and background queues, the browsers' extensions, autostart,
/// notifications. A backend holds one ahead of its own services, which use it, and waits for
/// its background work before those go.
class XdgServices {
public:
    XdgServices();

    /// A platform with these services; the desktop's own are the backend's to fill in.
    Platform platform();

    SettingsUserDefaults& defaults() { return defaults_; }
    QtDispatcher& dispatcher() { return dispatcher_; }
    /// The browsers' Kaleidra extensions; their hosts' connections go here.
    BrowserExtensions& extensions() { return extensions_; }

private:
    QtDispatcher dispatcher_;
    SettingsUserDefaults defaults_;
    QtSounds sounds_;
    SteadyClock clock_;
    BrowserExtensions extensions_;
    XdgLoginItems loginItems_;
    XdgNotifications notifications_;
};

} // namespace kaleidra::platform::xdg
