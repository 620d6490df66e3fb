#include "platform/macos/ScriptedBrowserTabs.h"

#include "platform/macos/AppleScripts.h"
#include "windows/BrowserTabs.h"

#include <QStringList>

namespace kaleidra::platform::macos {

namespace {
constexpr int kMaxIndex = 100000; // no browser has more windows or tabs than this

int readIndex(const QString& part) {
    // Read as written, untrimmed: " 2" is no number.
    if (part.isEmpty() || part.front().isSpace() || part.back().isSpace())
        return 1;
    bool ok = false;
    const int value = part.toInt(&ok, 10);
    return ok && value >= 1 && value <= kMaxIndex ? value : 1;
}

bool safariStyle(const QString& browser) {
    const auto known = browserNamed(browser);
    return known && known->safariStyle;
}

bool answersScripts(const QString& browser) {
    return browserNamed(browser) && browser != QLatin1String("Firefox");
}
} // namespace

std::optional<platform::BrowserTab> parseTabLine(const QString& line) {
    const QStringList parts = line.split(QStringLiteral("|||"));
    if (parts.size() < 4)
        return std::nullopt;
    const qsizetype n = parts.size();
    platform::BrowserTab tab;
    tab.title = parts.mid(0, n - 3).join(QStringLiteral("|||"));
    tab.address = parts[n - 3];
    tab.window = readIndex(parts[n - 2]);
    tab.tab = readIndex(parts[n - 1]);
    return boundedTab(std::move(tab));
}

platform::TabListing ScriptedBrowserTabs::listTabs(const QString& browser) {
    if (!answersScripts(browser))
        return {QStringLiteral("%1 has no scripting for its tabs").arg(browser), {}};
    const auto answer = runner_.run(scripts::listTabs(
        browser, safariStyle(browser) ? QStringLiteral("name") : QStringLiteral("title")));
    if (!answer.ok())
        return {answer.error, {}};
    platform::TabListing listing;
    for (const auto& text : answer.items)
        if (text)
            if (auto tab = parseTabLine(*text))
                listing.tabs.push_back(std::move(*tab));
    return listing;
}

bool ScriptedBrowserTabs::selectTab(const platform::TabTarget& t) {
    if (!answersScripts(t.browser))
        return false;
    return runner_
        .run(scripts::selectTab(t.browser, safariStyle(t.browser), t.window, t.tab, t.address))
        .ok();
}

bool ScriptedBrowserTabs::closeTab(const platform::TabTarget& t) {
    if (!answersScripts(t.browser))
        return false;
    return runner_.run(scripts::closeTab(t.browser, t.window, t.tab, t.address)).ok();
}

} // namespace kaleidra::platform::macos
