#include "platform/xdg/DevToolsTabs.h"

#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>
#include <memory>

namespace kaleidra::platform::xdg {

namespace {
constexpr qsizetype kMaxAnswer = 8 << 20; // no tab list is larger; garbage is cut off here

/// A DevTools target id: hexadecimal digits, bounded. Checked whole (\A…\z, as $ would
/// let a final line break through) before it goes into a request path.
bool isPageId(const QString& id) {
    static const QRegularExpression shape(QStringLiteral("\\A[0-9A-Fa-f]{1,64}\\z"));
    return shape.match(id).hasMatch();
}
} // namespace

DevToolsTabs::DevToolsTabs(QMap<QString, quint16> ports, int timeoutMs, PortFinder find)
    : ports_(std::move(ports)), timeoutMs_(timeoutMs), find_(std::move(find)) {}

std::optional<quint16> DevToolsTabs::portOf(const QString& browser) const {
    if (auto it = ports_.find(browser); it != ports_.end())
        return *it;
    if (find_)
        return find_(browser);
    return std::nullopt;
}

std::optional<QByteArray> DevToolsTabs::get(quint16 port, const QString& path) const {
    // One request on loopback through Qt's HTTP, bounded in time and in size: nothing but
    // 127.0.0.1 is asked, through no proxy, and no redirect is followed. Any thread: the
    // exchange runs in an event loop of its own.
    QNetworkAccessManager network;
    network.setProxy(QNetworkProxy::NoProxy);
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(QStringLiteral("127.0.0.1"));
    url.setPort(port);
    url.setPath(path);
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    const std::unique_ptr<QNetworkReply> reply(network.get(request));
    QEventLoop loop;
    bool abandoned = false;
    auto abandon = [&] {
        abandoned = true;
        reply->abort();
    };
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(reply.get(), &QNetworkReply::downloadProgress, &loop,
                     [&](qint64 received, qint64) {
                         if (received > kMaxAnswer)
                             abandon();
                     });
    QTimer::singleShot(timeoutMs_, &loop, abandon);
    if (!reply->isFinished())
        loop.exec();
    if (abandoned || reply->error() != QNetworkReply::NoError ||
        reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200)
        return std::nullopt;
    return reply->readAll();
}

std::optional<std::vector<DevToolsTabs::Page>> DevToolsTabs::pages(quint16 port) const {
    const auto body = get(port, QStringLiteral("/json/list"));
    if (!body)
        return std::nullopt;
    const QJsonDocument json = QJsonDocument::fromJson(*body);
    if (!json.isArray())
        return std::nullopt;
    std::vector<Page> list;
    for (const auto& value : json.array()) {
        const QJsonObject page = value.toObject();
        if (page.value(QLatin1String("type")).toString() != QLatin1String("page"))
            continue;
        list.push_back({page.value(QLatin1String("id")).toString(),
                        page.value(QLatin1String("title")).toString(),
                        page.value(QLatin1String("url")).toString()});
    }
    return list;
}

bool DevToolsTabs::actOnTab(const TabTarget& t, const QString& action) const {
    const auto port = portOf(t.browser);
    if (!port)
        return false;
    const auto list = pages(*port);
    if (!list)
        return false;
    // Tab T of window W while it still shows the address; else the first with it; else none.
    const Page* target = nullptr;
    if (t.window == 1 && t.tab >= 1 && t.tab <= int(list->size()) &&
        (*list)[t.tab - 1].url == t.address)
        target = &(*list)[t.tab - 1];
    for (std::size_t i = 0; !target && i < list->size(); ++i)
        if ((*list)[i].url == t.address)
            target = &(*list)[i];
    if (!target)
        return true; // gone already: nothing to do
    // Page ids are the browser's own; only ids of the expected shape go into a path.
    return isPageId(target->id) &&
           get(*port, QStringLiteral("/json/%1/%2").arg(action, target->id)).has_value();
}

TabListing DevToolsTabs::listTabs(const QString& browser) {
    const auto port = portOf(browser);
    if (!port)
        return {QStringLiteral("%1 has no DevTools endpoint open").arg(browser), {}};
    const auto pageList = pages(*port);
    if (!pageList)
        return {QStringLiteral("%1 does not answer").arg(browser), {}};
    TabListing listing;
    int index = 0;
    for (const auto& page : *pageList)
        listing.tabs.push_back({page.title, page.url, 1, ++index});
    return listing;
}

bool DevToolsTabs::selectTab(const TabTarget& target) {
    return actOnTab(target, QStringLiteral("activate"));
}

bool DevToolsTabs::closeTab(const TabTarget& target) {
    return actOnTab(target, QStringLiteral("close"));
}

} // namespace kaleidra::platform::xdg
