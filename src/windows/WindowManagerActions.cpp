// WindowManager: what it does to other applications' windows and tabs.

#include "switcher/SoundEffectManager.h"
#include "windows/BrowserTabs.h"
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

namespace {
platform::WindowRef refOf(const WindowItem& item) {
    return {item.ownerPID(), item.windowID(), item.windowTitle()};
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

    if (item.isTab()) {
        // The browser may take its time (an extension answering): the caller does not wait
        // for it.
        const auto browser = browserNamed(item.tabBrowser().value_or(QString()));
        std::optional<platform::TabTarget> target;
        if (browser && item.tabWindowIndex() && item.tabIndex())
            target = platform::TabTarget{browser->name, *item.tabWindowIndex(), *item.tabIndex(),
                                         item.tabURL().value_or(QString()), item.windowTitle()};
        platform_.dispatcher->background(
            platform::QualityOfService::UserInteractive,
            [platform = platform_, target, pid = item.ownerPID()] {
                const bool selected =
                    target && runBounded<bool>([service = platform.tabs,
                                                t = *target] { return service->selectTab(t); },
                                               10.0, false);
                // A browser that could not be asked still comes forward.
                if (!selected)
                    platform.windowControl->activateApplication(pid);
            });
        return;
    }
    // The window alone comes forward: bringing its application forward first would activate
    // the application's front window on the way (another window of the same process, often
    // under the same title), which then counts as used and takes a place in the order of use
    // that is not its own.
    platform_.windowControl->activate(refOf(item));
}

void WindowManager::closeWindow(WindowItem item) {
    sounds_.playSwitchSound();
    if (platform_.haptics)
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
    // The queued work holds a copy of the item and the services, not the manager. The window
    // itself, or nothing: never another window of the same title.
    platform_.dispatcher->background(
        platform::QualityOfService::UserInteractive, [control = platform_.windowControl, item] {
            if (!control->close(refOf(item)))
                qCWarning(lcWindows, "cannot close window 0x%x of process %d", item.windowID(),
                          item.ownerPID());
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
    const auto list = platform_.windowServer->copyWindowList();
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
