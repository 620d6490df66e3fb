#pragma once

#include "platform/Platform.h"

#include <QString>

namespace kaleidra::platform {

class BrowserExtensions;

/// One desktop's backend: made once by the program's start for the session it runs in (X11,
/// sway, the demo's made-up desktop), its services handed to every object that uses them. It
/// outlives them all.
class Backend {
public:
    virtual ~Backend() = default;

    /// Every service, for the core.
    virtual Platform platform() = 0;
    /// The session, as the start line names it ("X display :0").
    virtual QString session() const = 0;
    /// Where the browsers' Kaleidra extensions connect; none where no browser reaches this
    /// desktop.
    virtual BrowserExtensions* browserExtensions() = 0;
    /// Waits until no background work runs: before the objects that use the services go.
    virtual void waitForBackgroundWork() = 0;
};

} // namespace kaleidra::platform
