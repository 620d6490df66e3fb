#include "windows/WindowEnumerator.h"

#include "windows/BrowserTabs.h"

#include <cmath>
#include <unordered_set>

namespace kaleidra {

namespace {

double finiteOrZero(const std::optional<double>& v) { return v && std::isfinite(*v) ? *v : 0.0; }

QRectF boundsOf(const platform::WindowListEntry& e) {
    if (!e.bounds)
        return {};
    return {finiteOrZero(e.bounds->x), finiteOrZero(e.bounds->y), finiteOrZero(e.bounds->width),
            finiteOrZero(e.bounds->height)};
}

QString cappedTitle(QString title) {
    if (title.size() <= WindowEnumerator::kMaxTitleLength)
        return title;
    int cut = WindowEnumerator::kMaxTitleLength;
    if (title.at(cut - 1).isHighSurrogate())
        --cut;
    title.truncate(cut);
    return title;
}

} // namespace

WindowEnumerator::WindowEnumerator(const platform::Platform& platform) : platform_(platform) {}

bool WindowEnumerator::isKept(const platform::WindowListEntry& e, platform::Workspace& workspace) {
    // In order; an entry lacking a value a rule needs is passed over.
    if (e.kind != platform::WindowKind::Ordinary)
        return false;
    if (!e.ownerPID)
        return false;
    if (!e.ownerName)
        return false;
    if (*e.ownerName == QLatin1String(kOwnName)) // our own overlay and Studio
        return false;
    if (auto app = workspace.runningApplication(*e.ownerPID);
        app && app->activationPolicy != platform::ActivationPolicy::Regular)
        return false;
    // A non-finite alpha is no number at all and so does not hide the window.
    if (e.alpha && std::isfinite(*e.alpha) && *e.alpha < kMinimumAlpha)
        return false;
    const QRectF bounds = boundsOf(e);
    return bounds.width() >= kMinimumWindowSide && bounds.height() >= kMinimumWindowSide;
}

WindowItem::Fields WindowEnumerator::fieldsFor(const platform::WindowListEntry& e) {
    QString title = cappedTitle(e.name.value_or(QString()));
    if (title.trimmed().isEmpty())
        title = e.ownerName.value_or(QString());
    WindowItem::Fields f;
    f.windowID = e.number.value_or(0);
    f.ownerPID = e.ownerPID.value_or(0);
    f.appName = e.ownerName.value_or(QString());
    f.windowTitle = title;
    f.bounds = boundsOf(e);
    f.isMinimized = e.isMinimized.value_or(false);
    f.isOnCurrentDesktop = e.isOnCurrentDesktop.value_or(true);
    return f;
}

bool WindowEnumerator::claimTabScan(bool evenIfRecent) {
    if (tabMode() == BrowserTabMode::disabled)
        return false;
    std::lock_guard lock(tabScanMutex_);
    const double now = platform_.clock->now();
    if (!evenIfRecent && lastBrowserTabScanTime_ &&
        !(now - *lastBrowserTabScanTime_ > kTabScanInterval))
        return false;
    lastBrowserTabScanTime_ = now;
    return true;
}

TabScan WindowEnumerator::extractBrowserTabs() {
    return kaleidra::extractBrowserTabs(platform_, tabMode(), [this] { return safariIcon(); });
}

WindowEnumerator::Result WindowEnumerator::enumerate(bool forceScreenshots) {
    std::lock_guard lock(mutex_);
    Result result;
    const auto list = platform_.windowServer->copyWindowList();
    if (!list)
        return result;
    result.listRead = true;

    for (const auto& e : *list) {
        if (!isKept(e, *platform_.workspace))
            continue;
        WindowItem::Fields f = fieldsFor(e);
        f.icon = icon(f.ownerPID);
        f.screenshot = thumbnail(f.windowID, f.ownerPID, f.bounds, forceScreenshots);
        result.items.emplace_back(std::move(f));
    }
    prune(*list);
    return result;
}

std::optional<QImage> WindowEnumerator::icon(std::int32_t pid) {
    if (auto it = iconCache_.find(pid); it != iconCache_.end())
        return it->second;
    auto app = platform_.workspace->runningApplication(pid);
    if (!app || !app->icon || app->icon->isNull())
        return std::nullopt; // tried again next pass
    iconCache_[pid] = *app->icon;
    return app->icon;
}

std::optional<QImage> WindowEnumerator::thumbnail(std::uint32_t number, std::int32_t pid,
                                                  const QRectF& bounds, bool force) {
    std::optional<QImage> cached;
    if (auto it = screenshotCache_.find(number); it != screenshotCache_.end()) {
        if (it->second.pid == pid)
            cached = it->second.image;
        else
            screenshotCache_.erase(it); // another process's window under a reused number
    }
    // A cached picture serves until the window server says the content changed.
    if (cached && !force &&
        platform_.windowServer->contentChangedSinceCapture(number) != std::optional(true))
        return cached;
    auto image = platform_.windowServer->captureWindow(number, bounds);
    if (!image || image->isNull())
        return cached;
    screenshotCache_[number] = Thumbnail{pid, *image};
    return image;
}

void WindowEnumerator::prune(const std::vector<platform::WindowListEntry>& list) {
    // Pictures of windows that are gone would otherwise stay for the whole run, and a
    // window server that reuses a number would show them on a new window's card.
    std::unordered_set<std::uint32_t> numbers;
    std::unordered_set<std::int32_t> pids;
    for (const auto& e : list) {
        if (e.number)
            numbers.insert(*e.number);
        if (e.ownerPID)
            pids.insert(*e.ownerPID);
    }
    std::erase_if(screenshotCache_, [&](const auto& kv) { return !numbers.count(kv.first); });
    std::erase_if(iconCache_, [&](const auto& kv) { return !pids.count(kv.first); });
}

std::optional<QImage> WindowEnumerator::safariIcon() {
    std::call_once(safariOnce_, [this] {
        const QString& safari = platform_.words->safariApplication;
        if (!safari.isEmpty())
            safariIcon_ = platform_.workspace->iconForFile(safari);
    });
    return safariIcon_;
}

std::optional<QImage> WindowEnumerator::finderIcon() {
    std::call_once(finderOnce_, [this] {
        const QString& finder = platform_.words->finderApplication;
        if (!finder.isEmpty())
            finderIcon_ = platform_.workspace->iconForFile(finder);
    });
    return finderIcon_;
}

std::vector<WindowItem> WindowEnumerator::placeholderItems() {
    auto item = [](std::uint32_t id, std::int32_t pid, QString app, QString title,
                   std::optional<QString> tabURL, QRectF bounds, std::optional<QImage> icon) {
        WindowItem::Fields f;
        f.windowID = id;
        f.ownerPID = pid;
        f.appName = app;
        f.windowTitle = std::move(title);
        f.isTab = tabURL.has_value();
        if (f.isTab)
            f.tabBrowser = app;
        f.tabURL = std::move(tabURL);
        f.bounds = bounds;
        f.icon = std::move(icon);
        return WindowItem(std::move(f));
    };
    return {
        item(101, 1001, QStringLiteral("Firefox"),
             QStringLiteral("kaleidra/kaleidra: 3D window switcher"),
             QStringLiteral("https://github.com/kaleidra/kaleidra"), {0, 0, 1280, 800},
             safariIcon()),
        item(102, 1002, QStringLiteral("Text Editor"),
             QStringLiteral("Kaleidra — WindowCardView.qml"), std::nullopt, {100, 100, 1440, 900},
             std::nullopt),
        item(103, 1003, QStringLiteral("GIMP"), QStringLiteral("3D Switcher Cards — Design"),
             std::nullopt, {200, 200, 1200, 800}, std::nullopt),
        item(104, 1004, QStringLiteral("Terminal"), QStringLiteral("bash — release build"),
             std::nullopt, {300, 300, 900, 600}, std::nullopt),
        item(105, 1005, QStringLiteral("Files"), QStringLiteral("Home & Downloads"), std::nullopt,
             {400, 400, 1000, 700}, finderIcon()),
        item(106, 1006, QStringLiteral("Google Chrome"), QStringLiteral("Analytics Dashboard"),
             QStringLiteral("https://dashboard.example.com/overview"), {150, 150, 1280, 800},
             std::nullopt),
        item(107, 1007, QStringLiteral("Slack"), QStringLiteral("#releases — Kaleidra 1.0 is out"),
             std::nullopt, {250, 250, 1100, 750}, std::nullopt),
    };
}

bool WindowEnumerator::isPlaceholder(const WindowItem& item) {
    return item.windowID() >= 101 && item.windowID() <= 107 &&
           item.ownerPID() == static_cast<std::int32_t>(item.windowID()) + 900;
}

std::size_t WindowEnumerator::cachedIconCount() const {
    std::lock_guard lock(mutex_);
    return iconCache_.size();
}

std::size_t WindowEnumerator::cachedThumbnailCount() const {
    std::lock_guard lock(mutex_);
    return screenshotCache_.size();
}

} // namespace kaleidra
