#pragma once

#include "platform/fake/FakePlatform.h"
#include "switcher/SoundEffectManager.h"
#include "windows/WindowManager.h"

#include <memory>

namespace kaleidra::test {

using platform::fake::FakePlatform;

/// The core on a fake desktop: a fake backend, the sound manager, and a window manager
/// made on demand (its construction already starts a refresh).
struct CoreFixture {
    explicit CoreFixture(FakePlatform::Threading threading = FakePlatform::Threading::Manual)
        : fake(threading), threading_(threading) {}

    /// Makes the window manager and lets its first refresh finish.
    WindowManager& start() {
        manager = std::make_unique<WindowManager>(platform, sounds);
        if (threading() == FakePlatform::Threading::Manual)
            fake.drain();
        return *manager;
    }

    /// Refreshes and lets the refresh finish (manual threading).
    void refresh(bool force = false) {
        manager->refreshWindows(force);
        fake.drain();
    }

    /// The window titles of the published list, in order.
    QStringList titles() const {
        QStringList list;
        for (const auto& item : manager->windows())
            list << item.windowTitle();
        return list;
    }

    FakePlatform::Threading threading() const { return threading_; }

    FakePlatform fake;
    platform::Platform platform = fake.platform();
    SoundEffectManager sounds{platform, [this] { return soundChoice; }};
    SwitcherSoundEffect soundChoice = SwitcherSoundEffect::tink;
    std::unique_ptr<WindowManager> manager;

private:
    FakePlatform::Threading threading_ = FakePlatform::Threading::Manual;
};

} // namespace kaleidra::test
