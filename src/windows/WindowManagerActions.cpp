// WindowManager: what it does to other applications' windows and tabs.

#include "switcher/SoundEffectManager.h"
#include "windows/BrowserTabs.h"
#include "windows/Scripts.h"
#include "windows/WindowManager.h"

#include <QHash>
#include <QLoggingCategory>
#include <QPointer>
#include <QThread>
#include <cstdio>
#include <future>

namespace {
Q_LOGGING_CATEGORY(lcWindows, "kaleidra.windows")
} // namespace

namespace kaleidra {

using platform::UIElement;

namespace {

/// The window an item stands for. Where the platform addresses windows by number, exactly
/// that window (none once it is gone); elsewhere the window with the item's title, failing
/// that the first whose title holds it or is held by it, failing that the front-most one.
std::optional<UIElement> windowOf(platform::Accessibility& ax, const WindowItem& item) {
    if (ax.addressesWindowsByNumber())
        return ax.window(item.ownerPID(), item.windowID());
    const auto windows = ax.windows(ax.applicationElement(item.ownerPID()));
    if (windows.empty())
        return std::nullopt;
    // An exact match wins over an earlier partial one ("Notes" must not raise
    // "Notes — draft").
    const QString& title = item.windowTitle();
    const UIElement* partial = nullptr;
    if (!title.isEmpty())
        for (const auto& w : windows) {
            const auto t = ax.title(w);
            if (!t)
                continue;
            if (*t == title)
                return w;
            if (!partial && (t->contains(title) || title.contains(*t)))
                partial = &w;
        }
    return partial ? *partial : windows.front();
}

} // namespace

void WindowManager::moveToFrontById(const QString& id) {
    for (qsizetype i = 0; i < all_.size(); ++i) {
        if (all_[i].id() == id) {
            moveToFront(i);
            setSelectedIndex(0);
            syncMRUOrder();
            return;
        }
    }
}

void WindowManager::focusWindow(WindowItem item) {
    // A copy: the caller's item may live in the list this call replaces.
    // The list changes on the main thread only; from elsewhere, wait for it.
    if (QThread::currentThread() == thread()) {
        moveToFrontById(item.id());
    } else {
        auto done = std::make_shared<std::promise<void>>();
        auto finished = done->get_future();
        QPointer<WindowManager> self(this);
        platform_.dispatcher->async([self, id = item.id(), done] {
            if (self)
                self->moveToFrontById(id);
            done->set_value();
        });
        finished.wait();
    }

    auto& ax = *platform_.accessibility;
    auto& workspace = *platform_.workspace;
    if (item.isTab()) {
        // The browser may take its time (an extension answering, a script): the caller
        // does not wait for it.
        const auto browser = browserNamed(item.tabBrowser().value_or(QString()));
        std::optional<platform::TabTarget> target;
        if (browser && item.tabWindowIndex() && item.tabIndex())
            target = platform::TabTarget{browser->name, *item.tabWindowIndex(), *item.tabIndex(),
                                         item.tabURL().value_or(QString()), item.windowTitle()};
        platform_.dispatcher->background(
            platform::QualityOfService::UserInteractive,
            [platform = platform_, target, pid = item.ownerPID()] {
                if (target)
                    runBounded<bool>(
                        [service = platform.tabs, t = *target] { return service->selectTab(t); },
                        10.0, false);
                if (platform.workspace->runningApplication(pid))
                    platform.workspace->activate(pid, true);
            });
        return;
    }

    const auto app = workspace.runningApplication(item.ownerPID());
    if (!app)
        return;
    if (ax.addressesWindowsByNumber()) {
        // Where windows are steered one by one, the window alone comes forward: bringing its
        // application forward first would activate the application's front window on the
        // way (another window of the same process, often under the same title), which then
        // counts as used and takes a place in the order of use that is not its own.
        if (const auto chosen = windowOf(ax, item)) {
            if (ax.isMinimized(*chosen) == std::optional(true))
                ax.setMinimized(*chosen, false);
            ax.raise(*chosen);
        }
        return;
    }
    if (app->bundleIdentifier)
        workspace.yieldActivation(*app->bundleIdentifier);
    const UIElement appElement = ax.applicationElement(item.ownerPID());
    ax.setFrontmost(appElement, true);
    if (const auto chosen = windowOf(ax, item)) {
        if (ax.isMinimized(*chosen) == std::optional(true))
            ax.setMinimized(*chosen, false);
        ax.setMain(*chosen, true);
        ax.raise(*chosen);
    }
    workspace.activate(item.ownerPID(), true);
    if (app->bundlePath)
        workspace.openApplication(*app->bundlePath, true, {});
    if (app->bundleIdentifier && platform_.scripts)
        runScriptBounded(*platform_.scripts, scripts::activateApplication(*app->bundleIdentifier),
                         10.0);
}

void WindowManager::closeWindow(WindowItem item) {
    sounds_.playSwitchSound();
    platform_.haptics->perform(platform::HapticPattern::Alignment);
    if (item.isTab())
        closeBrowserTab(item);
    else
        closeAppWindow(item);

    // The list does not wait for the close: a window that stays returns with the next refresh.
    QPointer<WindowManager> self(this);
    platform_.dispatcher->async([self, id = item.id()] {
        if (!self)
            return;
        QList<WindowItem> list = self->all_;
        list.removeIf([&](const WindowItem& w) { return w.id() == id; });
        self->mruOrder_.removeAll(id);
        self->publish(std::move(list));
        if (self->selectedIndex_ >= self->count())
            self->setSelectedIndex(std::max(0, self->count() - 1));
    });
}

void WindowManager::closeAppWindow(const WindowItem& item) {
    // The queued work holds a copy of the item and the services, not the manager.
    platform_.dispatcher->background(
        platform::QualityOfService::UserInteractive, [platform = platform_, item] {
            auto& ax = *platform.accessibility;
            if (ax.addressesWindowsByNumber()) {
                // The window itself, or nothing: never another window of the same title.
                const auto w = ax.window(item.ownerPID(), item.windowID());
                const auto button = w ? ax.closeButton(*w) : std::nullopt;
                if (!button || !ax.press(*button))
                    qCWarning(lcWindows, "cannot close window 0x%x of process %d: %s",
                              item.windowID(), item.ownerPID(),
                              w ? "it has no close button" : "the window is gone");
                return;
            }
            const auto windows = ax.windows(ax.applicationElement(item.ownerPID()));
            for (const auto& w : windows) {
                const bool matches =
                    windows.size() == 1 || ax.title(w).value_or(QString()) == item.windowTitle();
                if (!matches)
                    continue;
                if (auto button = ax.closeButton(w); button && ax.press(*button))
                    return;
            }
            if (platform.scripts)
                runScriptBounded(
                    *platform.scripts,
                    scripts::closeWindowViaSystemEvents(item.appName(), item.windowTitle()), 10.0);
        });
}

void WindowManager::closeBrowserTab(const WindowItem& item) {
    const QString browser =
        item.tabBrowser().value_or(QString()).isEmpty() ? item.appName() : *item.tabBrowser();
    const platform::TabTarget target{browser, item.tabWindowIndex().value_or(1),
                                     item.tabIndex().value_or(1), item.tabURL().value_or(QString()),
                                     item.windowTitle()};
    platform_.dispatcher->background(
        platform::QualityOfService::UserInitiated, [service = platform_.tabs, target] {
            runBounded<bool>([service, target] { return service->closeTab(target); }, 10.0, false);
        });
}

void WindowManager::detectAndFrontCurrentWindow() {
    const auto list = platform_.windowServer->copyWindowList(platform::WindowListOption::All);
    if (!list)
        return;
    // Windows move to another desktop or are minimised without the list changing: each item
    // takes its place as the desktop has it now, for the filters of this showing.
    QHash<std::uint32_t, const platform::WindowListEntry*> entries;
    for (const auto& e : *list)
        if (e.number)
            entries.insert(*e.number, &e);
    QList<WindowItem> placed = all_;
    bool moved = false;
    for (auto& item : placed) {
        const auto it = entries.constFind(item.windowID());
        if (item.isTab() || it == entries.constEnd())
            continue;
        WindowItem::Fields f = item.fields();
        f.isMinimized = (*it)->isMinimized.value_or(f.isMinimized);
        f.isOnCurrentDesktop = (*it)->isOnCurrentDesktop.value_or(f.isOnCurrentDesktop);
        if (f.isMinimized != item.isMinimized() ||
            f.isOnCurrentDesktop != item.isOnCurrentDesktop()) {
            item = WindowItem(std::move(f));
            moved = true;
        }
    }
    if (moved)
        publish(std::move(placed));

    // The user is in the front-most window on screen: on this desktop, not minimised.
    const platform::WindowListEntry* current = nullptr;
    for (const auto& e : *list)
        if (e.isMinimized != std::optional(true) && e.isOnCurrentDesktop != std::optional(false) &&
            WindowEnumerator::isKept(e, *platform_.workspace)) {
            current = &e;
            break;
        }
    if (!current)
        return;
    const std::uint32_t number = current->number.value_or(0);
    const std::int32_t pid = *current->ownerPID;
    if (!all_.isEmpty() && all_.front().windowID() == number)
        return;
    qsizetype index = -1;
    for (qsizetype i = 0; i < all_.size() && index < 0; ++i)
        if (all_[i].windowID() == number)
            index = i;
    // Where windows are told apart by number, a window of the same process is another
    // window; elsewhere the process's first listed window stands for it.
    if (!platform_.accessibility->addressesWindowsByNumber())
        for (qsizetype i = 0; i < all_.size() && index < 0; ++i)
            if (all_[i].ownerPID() == pid && !all_[i].isTab())
                index = i;
    if (index < 0) {
        // Opened since the last refresh: it is the window the user is in, so it leads the
        // list now, picture and icon to follow with the next refresh.
        QList<WindowItem> list = all_;
        WindowItem::Fields f = WindowEnumerator::fieldsFor(*current);
        for (const auto& item : std::as_const(list))
            if (item.ownerPID() == pid && item.icon()) {
                f.icon = item.icon();
                break;
            }
        list.prepend(WindowItem(std::move(f)));
        publish(std::move(list));
        syncMRUOrder();
        return;
    }
    moveToFront(index);
    syncMRUOrder(); // the selection is the shell's to set next
}

} // namespace kaleidra
