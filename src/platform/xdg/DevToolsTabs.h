#pragma once

#include "platform/BrowserTabService.h"

#include <QByteArray>
#include <QMap>
#include <functional>
#include <optional>

namespace kaleidra::platform::xdg {

/// The tabs of Chromium-family browsers through their DevTools HTTP endpoint on 127.0.0.1,
/// for a browser that opened one and has no Kaleidra extension. Every exchange has short
/// time limits, so a browser that is down, slow or answers garbage never blocks.
///
/// DevTools has no notion of browser windows: every page counts as a tab of window 1, in
/// the endpoint's order.
class DevToolsTabs final : public BrowserTabService {
public:
    /// Finds the endpoint port of the running browser of this name; nullopt when it has none.
    using PortFinder = std::function<std::optional<quint16>(const QString& browser)>;

    /// `ports` gives a browser's endpoint port by browser name (the user's setting); for the
    /// others `find` is asked. No port is ever assumed: a browser without one has no tabs here.
    explicit DevToolsTabs(QMap<QString, quint16> ports = {}, int timeoutMs = 1500,
                          PortFinder find = {});

    TabListing listTabs(const QString& browser) override;
    bool selectTab(const TabTarget& target) override;
    bool closeTab(const TabTarget& target) override;

    /// True when the browser of this name has an endpoint Kaleidra knows of.
    bool hasEndpoint(const QString& browser) const { return portOf(browser).has_value(); }

private:
    struct Page {
        QString id, title, url;
    };
    std::optional<QByteArray> get(quint16 port, const QString& path) const;
    std::optional<std::vector<Page>> pages(quint16 port) const;
    std::optional<quint16> portOf(const QString& browser) const;
    bool actOnTab(const TabTarget& target, const QString& action) const;

    QMap<QString, quint16> ports_;
    int timeoutMs_;
    PortFinder find_;
};

} // namespace kaleidra::platform::xdg
