#pragma once

#include <QImage>
#include <QMetaType>
#include <QRectF>
#include <QString>
#include <cstdint>
#include <optional>

namespace kaleidra {

/// One switchable window or browser tab: what a card in the switcher and a row in
/// the Studio show. Items are compared and hashed by `id` alone.
class WindowItem {
public:
    /// Everything an item is made of; `id` is derived from it.
    struct Fields {
        std::uint32_t windowID = 0;
        std::int32_t ownerPID = 0;
        QString appName;
        QString windowTitle; ///< empty: the application's name is shown instead
        bool isTab = false;
        std::optional<QString> tabBrowser;
        std::optional<QString> tabURL;
        std::optional<int> tabWindowIndex; ///< 1-based, in the browser's window order
        std::optional<int> tabIndex;       ///< 1-based, within that browser window
        QRectF bounds;
        std::optional<QImage> icon;
        std::optional<QImage> screenshot;
        bool isMinimized = false;
        bool isOnCurrentDesktop = true;
    };

    WindowItem() = default;
    explicit WindowItem(Fields fields);

    /// Stable key: "pid-window" for windows, "pid-window-tab-titlehash" for tabs. The
    /// title hash is seeded per run, so a tab's id holds within one run only.
    const QString& id() const { return id_; }
    std::uint32_t windowID() const { return f_.windowID; }
    std::int32_t ownerPID() const { return f_.ownerPID; }
    const QString& appName() const { return f_.appName; }
    const QString& windowTitle() const { return f_.windowTitle; }
    bool isTab() const { return f_.isTab; }
    const std::optional<QString>& tabBrowser() const { return f_.tabBrowser; }
    const std::optional<QString>& tabURL() const { return f_.tabURL; }
    std::optional<int> tabWindowIndex() const { return f_.tabWindowIndex; }
    std::optional<int> tabIndex() const { return f_.tabIndex; }
    const QRectF& bounds() const { return f_.bounds; }
    const std::optional<QImage>& icon() const { return f_.icon; }
    const std::optional<QImage>& screenshot() const { return f_.screenshot; }
    bool isMinimized() const { return f_.isMinimized; }
    bool isOnCurrentDesktop() const { return f_.isOnCurrentDesktop; }
    /// Everything the item is made of, to make a changed copy from.
    const Fields& fields() const { return f_; }

    /// The host a tab's address points at, without a leading "www."; nullopt for
    /// windows, empty addresses and addresses without a host.
    std::optional<QString> domainName() const;

    friend bool operator==(const WindowItem& a, const WindowItem& b) { return a.id_ == b.id_; }

private:
    Fields f_;
    QString id_;
};

size_t qHash(const WindowItem& item, size_t seed = 0) noexcept;

/// The query a search text stands for: trimmed of white space and lower-cased. Empty when
/// the text holds nothing else but white space.
QString searchQuery(const QString& searchText);

/// Whether the item's title, application name or tab address contains the query (already
/// trimmed and lower-cased, as searchQuery gives it).
bool matchesQuery(const WindowItem& item, const QString& query);

} // namespace kaleidra

Q_DECLARE_METATYPE(kaleidra::WindowItem)
