#include "windows/WindowManager.h"

#include "switcher/SoundEffectManager.h"
#include "windows/BrowserTabs.h"

#include <QHash>
#include <QJSEngine>
#include <QPointer>
#include <QSet>
#include <algorithm>

namespace kaleidra {

namespace {
/// A name an application can be left out by: one line of printable text, not too long.
bool usableApplicationName(const QString& name) {
    return !name.isEmpty() && name.size() <= WindowManager::kMaxApplicationNameLength &&
           std::none_of(name.begin(), name.end(), [](QChar c) {
               return c.isNonCharacter() || c.category() == QChar::Other_Control;
           });
}
} // namespace

WindowManager::WindowManager(const platform::Platform& platform, SoundEffectManager& sounds,
                             QObject* parent)
    : QObject(parent), platform_(platform), sounds_(sounds),
      enumerator_(std::make_shared<WindowEnumerator>(platform)) {
    QPointer<WindowManager> self(this);
    activationObserver_ = platform_.workspace->observeApplicationActivated(
        [self](const platform::Activation& activation) {
            if (self)
                self->applicationActivated(activation);
        });
    // Windows that open or close change the list: a refresh follows at once, so that the
    // next switch never works from a list the desktop has moved on from.
    windowListObserver_ = platform_.workspace->observeWindowListChanged([self] {
        if (self)
            self->scheduleRefresh();
    });
    // A browser that says its tabs changed is scanned again at once, not at the next
    // refresh after the interval.
    if (platform_.tabs)
        platform_.tabs->onTabsChanged([self, dispatcher = platform_.dispatcher] {
            dispatcher->async([self] {
                if (!self)
                    return;
                emit self->browserConnectionsChanged();
                if (self->enumerator_->claimTabScan(true))
                    startTabScan(self->enumerator_, self, self->platform_.dispatcher);
            });
        });

    // The applications left out, as stored: whatever is not a usable name is passed over.
    if (const auto names =
            platform_.defaults->string(QString::fromLatin1(kHiddenApplicationsKey))) {
        for (const QString& line : names->split(QLatin1Char('\n'))) {
            const QString name = line.trimmed();
            if (usableApplicationName(name) &&
                hiddenApplications_.size() < kMaxHiddenApplications &&
                !hiddenApplications_.contains(name, Qt::CaseInsensitive))
                hiddenApplications_ << name;
        }
    }
    auto filter = [this](const char* key) {
        return platform_.defaults->boolean(QString::fromLatin1(key)).value_or(false);
    };
    onlyCurrentDesktop_ = filter(kOnlyCurrentDesktopKey);
    onlyPointerScreen_ = filter(kOnlyPointerScreenKey);
    leaveOutMinimized_ = filter(kLeaveOutMinimizedKey);
    const auto stored = platform_.defaults->string(QString::fromLatin1(kBrowserTabModeKey));
    const auto mode = stored ? storedChoice(*stored, kAllBrowserTabModes) : std::nullopt;
    // A value that cannot be read leaves the default in use and the file as it was; one stored
    // under its display text, as earlier versions did, is stored again by its name.
    if (mode && *stored != storedName(*mode))
        platform_.defaults->setString(QString::fromLatin1(kBrowserTabModeKey), storedName(*mode));
    applyBrowserTabMode(mode.value_or(BrowserTabMode::recentTabs));
}

namespace {
WindowManager* installedShared = nullptr;
}

WindowManager::~WindowManager() {
    if (platform_.tabs)
        platform_.tabs->onTabsChanged({});
    platform_.workspace->removeObserver(activationObserver_);
    platform_.workspace->removeObserver(windowListObserver_);
    if (installedShared == this)
        installedShared = nullptr;
}

WindowManager& WindowManager::shared() {
    if (!installedShared)
        installedShared =
            new WindowManager(platform::Platform::current(), SoundEffectManager::shared());
    return *installedShared;
}

void WindowManager::setShared(WindowManager* manager) { installedShared = manager; }

WindowManager* WindowManager::create(QQmlEngine*, QJSEngine*) {
    auto* instance = &shared();
    QJSEngine::setObjectOwnership(instance, QJSEngine::CppOwnership);
    return instance;
}

void WindowManager::selectWithFeedback(int index) {
    if (platform_.haptics)
        platform_.haptics->perform(platform::HapticPattern::Alignment);
    setSelectedIndex(index);
}

void WindowManager::setSelectedIndex(int index) {
    if (selectedIndex_ == index)
        return;
    selectedIndex_ = index;
    emit selectedIndexChanged();
}

QString WindowManager::browserTabModeText() const { return rawValue(browserTabMode_); }

void WindowManager::setBrowserTabModeText(const QString& text) {
    if (const auto mode = browserTabModeFromRawValue(text))
        setBrowserTabMode(*mode);
}

QStringList WindowManager::allBrowserTabModes() {
    QStringList modes;
    for (const auto mode : kAllBrowserTabModes)
        modes << rawValue(mode);
    return modes;
}

QVariantList WindowManager::browserConnections() const {
    QVariantList list;
    if (platform_.tabs)
        for (const auto& c : platform_.tabs->connections())
            list << QVariantMap{{QStringLiteral("browser"), c.browser},
                                {QStringLiteral("connected"), c.connected},
                                {QStringLiteral("howToConnect"), c.howToConnect}};
    return list;
}

void WindowManager::setBrowserTabMode(BrowserTabMode mode) {
    platform_.defaults->setString(QString::fromLatin1(kBrowserTabModeKey), storedName(mode));
    applyBrowserTabMode(mode);
}

void WindowManager::applyBrowserTabMode(BrowserTabMode mode) {
    const bool changed = browserTabMode_ != mode;
    browserTabMode_ = mode;
    if (changed)
        emit browserTabModeChanged();
    enumerator_->setTabMode(mode);
    if (mode == BrowserTabMode::disabled) {
        // Off: the tabs go now, not at a scan that will never come.
        pendingTabs_.reset();
        if (std::any_of(all_.begin(), all_.end(), [](const auto& i) { return i.isTab(); })) {
            QList<WindowItem> list = all_;
            list.removeIf([](const WindowItem& i) { return i.isTab(); });
            publish(std::move(list));
            syncMRUOrder();
            if (selectedIndex_ >= count())
                setSelectedIndex(std::max(0, count() - 1));
        }
    }
    refreshWindows(false);
}

void WindowManager::scheduleRefresh() {
    if (refreshScheduled_)
        return;
    refreshScheduled_ = true;
    QPointer<WindowManager> self(this);
    platform_.dispatcher->asyncAfter(kChangeCoalescing, [self] {
        if (!self)
            return;
        self->refreshScheduled_ = false;
        self->refreshWindows(false);
    });
}

void WindowManager::setOverlayVisibleQuery(std::function<bool()> query) {
    isOverlayVisible_ = std::move(query);
}

void WindowManager::refreshWindows(bool forceScreenshots) {
    if (pendingRefreshes_++ == 0)
        emit isScanningChanged();
    std::weak_ptr<WindowEnumerator> weak = enumerator_;
    QPointer<WindowManager> self(this);
    platform::Dispatcher* dispatcher = platform_.dispatcher;
    // Only a made-up desktop has placeholders; a real one without windows shows none.
    const bool placeholders = platform_.placeholderWindows && publishedEmpty_.load();
    auto pass = [weak, self, dispatcher, forceScreenshots, placeholders]() mutable {
        auto enumerator = weak.lock();
        if (!enumerator)
            return;
        auto result = enumerator->enumerate(forceScreenshots);
        if (result.items.empty() && placeholders)
            result.items = enumerator->placeholderItems();
        dispatcher->async([self, result = std::move(result)]() mutable {
            if (self)
                self->apply(std::move(result));
        });
        // Tabs come from a slower scan of their own; this refresh never waits for it.
        if (enumerator->claimTabScan())
            startTabScan(weak, self, dispatcher);
    };
    dispatcher->background(platform::QualityOfService::UserInteractive, std::move(pass));
}

void WindowManager::startTabScan(std::weak_ptr<WindowEnumerator> weak, QPointer<WindowManager> self,
                                 platform::Dispatcher* dispatcher) {
    dispatcher->background(platform::QualityOfService::Utility, [weak, self, dispatcher] {
        auto scanner = weak.lock();
        if (!scanner)
            return;
        // Also a scan that found nothing: the tabs of a browser that quit must go.
        dispatcher->async([self, scan = scanner->extractBrowserTabs()]() mutable {
            if (self)
                self->mergeTabs(std::move(scan));
        });
    });
}

void WindowManager::mergeTabs(TabScan scan) {
    // Like a refresh, a scan does not move the list under the user: it waits for the overlay
    // to hide. A scan from before Off was chosen has nothing to add.
    if (browserTabMode_ == BrowserTabMode::disabled)
        scan = TabScan{{}, scan.settledBrowsers};
    pendingTabs_ = std::move(scan);
    if (isOverlayVisible_ && isOverlayVisible_())
        return;
    applyPendingTabs();
}

void WindowManager::applyPendingTabs() {
    if (!pendingTabs_)
        return;
    const TabScan scan = std::move(*pendingTabs_);
    pendingTabs_.reset();
    const auto front = platform_.workspace->frontmostApplication();
    const QString frontName = front ? front->localizedName.value_or(QString()) : QString();
    QList<WindowItem> merged = kaleidra::mergeTabs(all_, scan, frontName);
    auto tabsOf = [](const QList<WindowItem>& list) {
        QStringList tabs;
        for (const auto& item : list)
            if (item.isTab())
                tabs << item.id() + QLatin1Char(' ') + item.tabURL().value_or(QString());
        tabs.sort();
        return tabs;
    };
    if (tabsOf(merged) == tabsOf(all_))
        return; // nothing came or went: the list stays as it is, in its order
    publish(std::move(merged));
    if (selectedIndex_ >= count())
        setSelectedIndex(std::max(0, count() - 1));
}

void WindowManager::endScan() {
    if (pendingRefreshes_ > 0 && --pendingRefreshes_ == 0)
        emit isScanningChanged();
}

void WindowManager::apply(WindowEnumerator::Result result) {
    // The list does not move under the user while they are switching.
    if (isOverlayVisible_ && isOverlayVisible_()) {
        endScan();
        return;
    }
    // No answer from the server keeps the list; an answer without windows is an empty desktop.
    if (!result.listRead && result.items.empty()) {
        endScan();
        return;
    }
    if (pendingFrontId_) {
        mruOrder_.removeAll(*pendingFrontId_);
        mruOrder_.prepend(*pendingFrontId_);
        pendingFrontId_.reset();
    }

    QHash<QString, WindowItem> byId;
    for (const auto& item : result.items)
        byId.insert(item.id(), item); // a later duplicate replaces an earlier one

    QList<WindowItem> ordered;
    ordered.reserve(static_cast<qsizetype>(result.items.size()) + all_.size());
    for (const auto& id : std::as_const(mruOrder_)) {
        if (auto it = byId.find(id); it != byId.end()) {
            ordered.append(*it);
            byId.erase(it);
        }
    }
    for (const auto& item : result.items) {
        if (auto it = byId.find(item.id()); it != byId.end()) {
            ordered.append(*it);
            byId.erase(it);
        }
    }
    // Tabs stay until the next tab merge replaces them, as long as their browser still runs;
    // the placeholder tabs go with the other placeholders as soon as real windows are found.
    QHash<std::int32_t, bool> running;
    for (const auto& item : std::as_const(all_)) {
        if (!item.isTab() || WindowEnumerator::isPlaceholder(item))
            continue;
        auto it = running.find(item.ownerPID());
        if (it == running.end())
            it = running.insert(
                item.ownerPID(),
                platform_.workspace->runningApplication(item.ownerPID()).has_value());
        if (*it)
            ordered.append(item);
    }

    publish(std::move(ordered));
    syncMRUOrder();
    if (selectedIndex_ >= count())
        setSelectedIndex(std::max(0, count() - 1));
    applyPendingTabs();
    endScan();
}

void WindowManager::applicationActivated(const platform::Activation& activation) {
    const auto& app = activation.application;
    if (app.activationPolicy != platform::ActivationPolicy::Regular)
        return;
    if (activation.window) {
        // The platform names the window: it, not the process's first window, is the most
        // recent one. One process often runs every window of a terminal or a browser.
        const std::uint32_t number = *activation.window;
        scheduleRefresh();
        for (qsizetype i = 0; i < all_.size(); ++i) {
            const auto& item = all_[i];
            if (!item.isTab() && item.windowID() == number && item.ownerPID() == app.pid) {
                moveToFront(i);
                setSelectedIndex(0);
                syncMRUOrder();
                return;
            }
        }
        // Not listed yet (it has just opened): first once the refresh lists it.
        pendingFrontId_ = QStringLiteral("%1-%2").arg(app.pid).arg(number);
        return;
    }
    for (qsizetype i = 0; i < all_.size(); ++i) {
        if (all_[i].ownerPID() == app.pid && !all_[i].isTab()) {
            moveToFront(i);
            setSelectedIndex(0);
            syncMRUOrder();
            return;
        }
    }
}

void WindowManager::selectNext() {
    if (windows_.isEmpty())
        return;
    setSelectedIndex((selectedIndex_ + 1) % count());
    sounds_.playSwitchSound();
}

void WindowManager::selectPrevious() {
    if (windows_.isEmpty())
        return;
    setSelectedIndex((selectedIndex_ - 1 + count()) % count());
    sounds_.playSwitchSound();
}

void WindowManager::scrollSelection(int angleDelta) {
    // A turn the other way starts afresh.
    if ((angleDelta > 0) != (wheelRemainder_ > 0))
        wheelRemainder_ = 0;
    wheelRemainder_ += std::clamp(angleDelta, -100 * kWheelNotch, 100 * kWheelNotch);
    while (wheelRemainder_ <= -kWheelNotch) {
        wheelRemainder_ += kWheelNotch;
        selectNext();
    }
    while (wheelRemainder_ >= kWheelNotch) {
        wheelRemainder_ -= kWheelNotch;
        selectPrevious();
    }
}

bool WindowManager::isHidden(const WindowItem& item) const {
    return !hiddenApplications_.isEmpty() &&
           hiddenApplications_.contains(item.appName(), Qt::CaseInsensitive);
}

void WindowManager::hideApplication(const QString& name) {
    const QString trimmed = name.trimmed();
    if (!usableApplicationName(trimmed) || hiddenApplications_.size() >= kMaxHiddenApplications ||
        hiddenApplications_.contains(trimmed, Qt::CaseInsensitive))
        return;
    hiddenApplications_ << trimmed;
    storeHiddenApplications();
    // Gone at once, from the Studio's list too; the overlay's list waits until it hides.
    if (!(isOverlayVisible_ && isOverlayVisible_()))
        republish();
}

void WindowManager::unhideApplication(const QString& name) {
    if (hiddenApplications_.removeAll(name.trimmed()) == 0)
        return;
    storeHiddenApplications();
    refreshWindows(false);
}

void WindowManager::storeHiddenApplications() {
    platform_.defaults->setString(QString::fromLatin1(kHiddenApplicationsKey),
                                  hiddenApplications_.join(QLatin1Char('\n')));
    emit hiddenApplicationsChanged();
}

bool WindowManager::isShown(const WindowItem& item) const {
    if (isHidden(item))
        return false;
    // A tab has no desktop and no minimised state of its own; its place is its browser's.
    if (!item.isTab() && ((onlyCurrentDesktop_ && !item.isOnCurrentDesktop()) ||
                          (leaveOutMinimized_ && item.isMinimized())))
        return false;
    if (scope_.screen && !item.bounds().isEmpty() &&
        !scope_.screen->contains(item.bounds().center()))
        return false;
    if (scope_.application && item.appName().compare(*scope_.application, Qt::CaseInsensitive) != 0)
        return false;
    return typedQuery_.isEmpty() || matchesQuery(item, typedQuery_);
}

void WindowManager::setFilter(bool& filter, const char* key, bool on) {
    platform_.defaults->setBoolean(QString::fromLatin1(key), on);
    if (filter == on)
        return;
    filter = on;
    emit filtersChanged();
    republish();
}

void WindowManager::setOnlyCurrentDesktop(bool on) {
    setFilter(onlyCurrentDesktop_, kOnlyCurrentDesktopKey, on);
}

void WindowManager::setOnlyPointerScreen(bool on) {
    // Only a scope applies it, as the switcher opens: nothing to publish now.
    setFilter(onlyPointerScreen_, kOnlyPointerScreenKey, on);
}

void WindowManager::setLeaveOutMinimized(bool on) {
    setFilter(leaveOutMinimized_, kLeaveOutMinimizedKey, on);
}

void WindowManager::setScope(SwitcherScope scope) {
    if (scope_ == scope)
        return;
    wheelRemainder_ = 0;
    const QList<WindowItem> before = windows_;
    const bool typed = scope_.typedText != scope.typedText;
    scope_ = std::move(scope);
    typedQuery_ = searchQuery(scope_.typedText);
    republish();
    if (windows_ != before)
        setSelectedIndex(0);
    if (typed)
        emit scopeChanged();
}

void WindowManager::typeText(const QString& text) {
    QString typed = scope_.typedText;
    for (const char32_t c : text.toUcs4()) {
        const QString character = QString::fromUcs4(&c, 1);
        if (QChar::isPrint(c) && typed.size() + character.size() <= kMaxTypedLength)
            typed += character;
    }
    if (typed == scope_.typedText)
        return;
    SwitcherScope scope = scope_;
    scope.typedText = typed;
    setScope(std::move(scope));
}

bool WindowManager::eraseTypedCharacter() {
    if (scope_.typedText.isEmpty())
        return false;
    SwitcherScope scope = scope_;
    scope.typedText.chop(scope.typedText.back().isLowSurrogate() ? 2 : 1);
    setScope(std::move(scope));
    return true;
}

void WindowManager::republish() {
    publish(all_);
    if (selectedIndex_ >= count())
        setSelectedIndex(std::max(0, count() - 1));
}

void WindowManager::publish(QList<WindowItem> list) {
    all_ = std::move(list);
    QList<WindowItem> shown;
    shown.reserve(all_.size());
    for (const auto& item : std::as_const(all_))
        if (isShown(item))
            shown.append(item);
    windows_ = std::move(shown);
    publishedEmpty_.store(all_.isEmpty());
    emit windowsChanged();
}

void WindowManager::moveToFront(qsizetype index) {
    if (index <= 0 || index >= all_.size())
        return;
    QList<WindowItem> list = all_;
    list.move(index, 0);
    publish(std::move(list));
}

void WindowManager::syncMRUOrder() {
    mruOrder_.clear();
    mruOrder_.reserve(all_.size());
    for (const auto& item : std::as_const(all_))
        mruOrder_.append(item.id());
}

} // namespace kaleidra
