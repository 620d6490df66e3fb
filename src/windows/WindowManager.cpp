#include "windows/WindowManager.h"

#include "switcher/SoundEffectManager.h"
#include "windows/BrowserTabs.h"

#include <QHash>
#include <QJSEngine>
#include <QPointer>

namespace kaleidra {

WindowManager::WindowManager(const platform::Platform& platform, SoundEffectManager& sounds,
                             QObject* parent)
    : QObject(parent), platform_(platform), sounds_(sounds),
      enumerator_(std::make_shared<WindowEnumerator>(platform)) {
    QPointer<WindowManager> self(this);
    activationObserver_ = platform_.workspace->observeApplicationActivated(
        [self](const platform::RunningApplication& app) {
            if (self)
                self->applicationActivated(app);
        });

    const auto stored = platform_.defaults->string(QString::fromLatin1(kBrowserTabModeKey));
    const auto mode = stored ? browserTabModeFromRawValue(*stored) : std::nullopt;
    // Always through the setter: it writes the full raw value back and starts a refresh.
    setBrowserTabMode(mode.value_or(BrowserTabMode::recentTabs));
}

namespace {
WindowManager* installedShared = nullptr;
}

WindowManager::~WindowManager() {
    platform_.workspace->removeObserver(activationObserver_);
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

void WindowManager::setBrowserTabMode(BrowserTabMode mode) {
    const bool changed = browserTabMode_ != mode;
    browserTabMode_ = mode;
    if (changed)
        emit browserTabModeChanged();
    enumerator_->setTabMode(mode);
    platform_.defaults->setString(QString::fromLatin1(kBrowserTabModeKey), rawValue(mode));
    refreshWindows(false);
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
    const bool publishedEmpty = publishedEmpty_.load();
    auto pass = [weak, self, dispatcher, forceScreenshots, publishedEmpty]() mutable {
        auto enumerator = weak.lock();
        if (!enumerator)
            return;
        auto result = enumerator->enumerate(forceScreenshots);
        if (result.items.empty() && publishedEmpty)
            result.items = enumerator->placeholderItems();
        dispatcher->async([self, result = std::move(result)]() mutable {
            if (self)
                self->apply(std::move(result));
        });
        // Tabs come from a slower scan of their own; this refresh never waits for it.
        if (!enumerator->claimTabScan())
            return;
        dispatcher->background(platform::QualityOfService::Utility, [weak, self, dispatcher] {
            auto scanner = weak.lock();
            if (!scanner)
                return;
            auto tabs = scanner->extractBrowserTabs();
            if (tabs.empty())
                return; // nothing found changes nothing
            dispatcher->async([self, tabs = std::move(tabs)]() mutable {
                if (self)
                    self->mergeTabs(std::move(tabs));
            });
        });
    };
    dispatcher->background(platform::QualityOfService::UserInteractive, std::move(pass));
}

void WindowManager::mergeTabs(std::vector<WindowItem> tabs) {
    const auto front = platform_.workspace->frontmostApplication();
    const QString frontName = front ? front->localizedName.value_or(QString()) : QString();
    publish(kaleidra::mergeTabs(windows_, tabs, frontName));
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
    if (result.items.empty()) {
        endScan();
        return;
    }

    QHash<QString, WindowItem> byId;
    for (const auto& item : result.items)
        byId.insert(item.id(), item); // a later duplicate replaces an earlier one

    QList<WindowItem> ordered;
    ordered.reserve(static_cast<qsizetype>(result.items.size()) + windows_.size());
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
    // Tabs stay until the next tab merge replaces them; the placeholder tabs go with
    // the other placeholders as soon as real windows are found.
    for (const auto& item : std::as_const(windows_))
        if (item.isTab() && !WindowEnumerator::isPlaceholder(item))
            ordered.append(item);

    publish(std::move(ordered));
    syncMRUOrder();
    if (selectedIndex_ >= count())
        setSelectedIndex(std::max(0, count() - 1));
    endScan();
}

void WindowManager::applicationActivated(const platform::RunningApplication& app) {
    if (app.activationPolicy != platform::ActivationPolicy::Regular)
        return;
    for (qsizetype i = 0; i < windows_.size(); ++i) {
        if (windows_[i].ownerPID() == app.pid && !windows_[i].isTab()) {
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

void WindowManager::publish(QList<WindowItem> list) {
    windows_ = std::move(list);
    publishedEmpty_.store(windows_.isEmpty());
    emit windowsChanged();
}

void WindowManager::moveToFront(qsizetype index) {
    if (index <= 0 || index >= windows_.size())
        return;
    QList<WindowItem> list = windows_;
    list.move(index, 0);
    publish(std::move(list));
}

void WindowManager::syncMRUOrder() {
    mruOrder_.clear();
    mruOrder_.reserve(windows_.size());
    for (const auto& item : std::as_const(windows_))
        mruOrder_.append(item.id());
}

} // namespace kaleidra
