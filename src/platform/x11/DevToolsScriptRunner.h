#pragma once

#include "platform/ScriptRunner.h"

#include <QByteArray>
#include <QJsonArray>
#include <QMap>
#include <functional>
#include <optional>

namespace kaleidra::platform::x11 {

/// Runs the browser scripts Kaleidra sends (list tabs, select a tab, close a tab, activate)
/// against Chromium-family browsers through their DevTools HTTP endpoint on 127.0.0.1. It
/// understands exactly those scripts; anything else answers an error. Every exchange has
/// short time limits, so a browser that is down, slow or answers garbage never blocks.
///
/// DevTools has no notion of browser windows: every page counts as a tab of window 1, in
/// the endpoint's order.
class DevToolsScriptRunner final : public ScriptRunner {
public:
    /// Finds the endpoint port of the running browser of this name; nullopt when it has none.
    using PortFinder = std::function<std::optional<quint16>(const QString& browser)>;

    /// `ports` gives a browser's endpoint port by browser name (the user's setting); for the
    /// others `find` is asked. No port is ever assumed: a browser without one has no tabs here.
    explicit DevToolsScriptRunner(QMap<QString, quint16> ports = {}, int timeoutMs = 1500,
                                  PortFinder find = {});

    ScriptAnswer run(const QString& source) override;

    /// The value of a quoted script string, escapes undone.
    static QString unquoted(const QString& text);

private:
    struct Page {
        QString id, title, url;
    };
    std::optional<QByteArray> get(quint16 port, const QString& path) const;
    std::optional<std::vector<Page>> pages(quint16 port) const;
    std::optional<quint16> portOf(const QString& browser) const;
    ScriptAnswer actOnTab(const QString& browser, int window, int tab, const QString& address,
                          const QString& action) const;

    QMap<QString, quint16> ports_;
    int timeoutMs_;
    PortFinder find_;
};

} // namespace kaleidra::platform::x11
