#include "platform/qt/BrowserExtensions.h"

#include <QJsonArray>
#include <QLocalSocket>
#include <QLoggingCategory>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {
Q_LOGGING_CATEGORY(lcBrowsers, "kaleidra.browsers")
} // namespace

namespace kaleidra::platform {

namespace nm = nativemessaging;

struct BrowserExtensions::Connection {
    QLocalSocket* socket = nullptr;
    nm::FrameReader reader;
    qint64 pid = 0;
    QString browser; // empty until the extension says hello
    std::optional<std::vector<Tab>> tabs;
    std::uint64_t order = 0; // the latest hello wins a browser's name
};

namespace {
constexpr qsizetype kMaxBrowserName = 64;

/// The browser's window ids in ascending order: window N of a listing is the Nth of them.
std::vector<double> windowOrder(const std::vector<BrowserExtensions::Tab>& tabs) {
    std::vector<double> windows;
    for (const auto& tab : tabs)
        windows.push_back(tab.windowId);
    std::sort(windows.begin(), windows.end());
    windows.erase(std::unique(windows.begin(), windows.end()), windows.end());
    return windows;
}

std::optional<double> integral(const QJsonValue& value) {
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (!std::isfinite(number) || number != std::floor(number) || std::fabs(number) > 9.0e15)
        return std::nullopt;
    return number;
}
} // namespace

BrowserExtensions::BrowserExtensions(int answerTimeoutMs, QObject* parent)
    : QObject(parent), answerTimeoutMs_(answerTimeoutMs) {}

BrowserExtensions::~BrowserExtensions() {
    std::lock_guard lock(mutex_);
    for (auto& [id, promise] : waiting_)
        promise->set_value(false);
    waiting_.clear();
}

std::vector<BrowserExtensions::Tab> BrowserExtensions::readTabs(const QJsonValue& list) {
    std::vector<Tab> tabs;
    for (const QJsonValue& value : list.toArray()) {
        if (tabs.size() >= std::size_t(kMaxTabs))
            break;
        const QJsonObject o = value.toObject();
        const auto id = integral(o.value(QLatin1String("id")));
        const auto window = integral(o.value(QLatin1String("windowId")));
        const auto index = integral(o.value(QLatin1String("index")));
        const QJsonValue title = o.value(QLatin1String("title"));
        const QJsonValue url = o.value(QLatin1String("url"));
        if (!id || !window || !index || *index < 0 || *index >= 100000 || !title.isString() ||
            !url.isString())
            continue;
        Tab tab;
        tab.id = *id;
        tab.windowId = *window;
        tab.index = int(*index);
        tab.title = title.toString();
        tab.url = url.toString();
        tab.active = o.value(QLatin1String("active")).toBool();
        const double last = o.value(QLatin1String("lastAccessed")).toDouble();
        tab.lastAccessed = std::isfinite(last) && last > 0 ? last : 0;
        tabs.push_back(std::move(tab));
    }
    return tabs;
}

TabListing BrowserExtensions::listingOf(const std::vector<Tab>& tabs) {
    const std::vector<double> windows = windowOrder(tabs);
    std::vector<const Tab*> order;
    for (const Tab& tab : tabs)
        order.push_back(&tab);
    auto windowNumber = [&](double id) {
        return int(std::lower_bound(windows.begin(), windows.end(), id) - windows.begin()) + 1;
    };
    std::stable_sort(order.begin(), order.end(), [&](const Tab* a, const Tab* b) {
        if (a->windowId != b->windowId)
            return a->windowId < b->windowId;
        if (a->lastAccessed != b->lastAccessed)
            return a->lastAccessed > b->lastAccessed;
        return a->index < b->index;
    });
    TabListing listing;
    for (const Tab* tab : order)
        listing.tabs.push_back({tab->title, tab->url, windowNumber(tab->windowId), tab->index + 1});
    return listing;
}

std::optional<BrowserExtensions::Tab> BrowserExtensions::resolve(const std::vector<Tab>& tabs,
                                                                 const TabTarget& target) {
    const std::vector<double> windows = windowOrder(tabs);
    if (target.window >= 1 && target.window <= int(windows.size()))
        for (const Tab& tab : tabs)
            if (tab.windowId == windows[std::size_t(target.window - 1)] &&
                tab.index + 1 == target.tab && tab.url == target.address)
                return tab;
    for (const Tab& tab : tabs)
        if (tab.url == target.address)
            return tab;
    return std::nullopt;
}

void BrowserExtensions::accept(QLocalSocket* socket, qint64 browserPid) {
    socket->setParent(this);
    auto connection = std::make_unique<Connection>();
    connection->socket = socket;
    connection->pid = browserPid;
    Connection* c = connection.get();
    {
        std::lock_guard lock(mutex_);
        connections_[socket] = std::move(connection);
    }
    connect(socket, &QLocalSocket::readyRead, this, [this, socket, c] {
        if (!c->reader.feed(socket->readAll())) {
            drop(socket, c->reader.error());
            return;
        }
        while (auto message = c->reader.next())
            if (!received(*c, *message))
                return; // dropped: c is gone
    });
    connect(socket, &QLocalSocket::disconnected, this, [this, socket] { drop(socket, {}); });
    // Whoever the extension is, it says so and sends its tabs when greeted.
    socket->write(*nm::encode(QJsonObject{{QStringLiteral("type"), QStringLiteral("hello")}}));
    socket->flush();
    if (socket->bytesAvailable() > 0)
        emit socket->readyRead(); // what the host sent along with its greeting
}

bool BrowserExtensions::received(Connection& c, const QJsonObject& message) {
    const QString type = message.value(QLatin1String("type")).toString();
    if (type == QLatin1String("hello")) {
        const QString name = message.value(QLatin1String("browser")).toString();
        if (name.isEmpty() || name.size() > kMaxBrowserName) {
            drop(c.socket, QStringLiteral("an extension that does not say which browser it is in"));
            return false;
        }
        std::lock_guard lock(mutex_);
        c.browser = name;
        c.order = ++hellos_;
    } else if (type == QLatin1String("tabs")) {
        {
            std::lock_guard lock(mutex_);
            c.tabs = readTabs(message.value(QLatin1String("tabs")));
        }
        notifyChanged();
    } else if (type == QLatin1String("done")) {
        const auto id = integral(message.value(QLatin1String("id")));
        std::lock_guard lock(mutex_);
        if (auto it = id ? waiting_.find(int(*id)) : waiting_.end(); it != waiting_.end()) {
            it->second->set_value(message.value(QLatin1String("ok")).toBool());
            waiting_.erase(it);
        }
    }
    // Requests go the other way; one from an extension is ignored.
    return true;
}

void BrowserExtensions::drop(QLocalSocket* socket, const QString& why) {
    std::unique_ptr<Connection> gone;
    {
        std::lock_guard lock(mutex_);
        auto it = connections_.find(socket);
        if (it == connections_.end())
            return;
        gone = std::move(it->second);
        connections_.erase(it);
    }
    if (!why.isEmpty())
        qCInfo(lcBrowsers, "the %s extension's connection ends: %s",
               gone->browser.isEmpty() ? "browser" : qPrintable(gone->browser), qPrintable(why));
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
    if (!gone->browser.isEmpty())
        notifyChanged();
}

void BrowserExtensions::notifyChanged() {
    std::function<void()> changed;
    {
        std::lock_guard lock(mutex_);
        changed = changed_;
    }
    if (changed)
        changed();
}

QStringList BrowserExtensions::connectedBrowsers() const {
    std::lock_guard lock(mutex_);
    QStringList names;
    for (const auto& [socket, c] : connections_)
        if (!c->browser.isEmpty() && !names.contains(c->browser))
            names << c->browser;
    names.sort();
    return names;
}

const BrowserExtensions::Connection* BrowserExtensions::latestOf(const QString& browser) const {
    const Connection* latest = nullptr;
    for (const auto& [socket, c] : connections_)
        if (c->browser == browser && c->tabs && (!latest || c->order > latest->order))
            latest = c.get();
    return latest;
}

std::optional<qint64> BrowserExtensions::browserPid(const QString& browser) const {
    std::lock_guard lock(mutex_);
    const Connection* latest = latestOf(browser);
    return latest ? std::optional(latest->pid) : std::nullopt;
}

TabListing BrowserExtensions::listTabs(const QString& browser) {
    std::lock_guard lock(mutex_);
    const Connection* latest = latestOf(browser);
    if (!latest)
        return {QStringLiteral("the Kaleidra extension is not connected in %1").arg(browser), {}};
    return listingOf(*latest->tabs);
}

bool BrowserExtensions::actOnTab(const TabTarget& target, const QString& action) {
    std::shared_ptr<std::promise<bool>> answered;
    {
        std::lock_guard lock(mutex_);
        const Connection* latest = latestOf(target.browser);
        if (!latest)
            return false;
        const std::optional<Tab> tab = resolve(*latest->tabs, target);
        if (!tab)
            return action == QLatin1String("close"); // a tab that is gone is closed
        const int id = nextRequest_++;
        const auto frame = nm::encode({{QStringLiteral("type"), action},
                                       {QStringLiteral("id"), id},
                                       {QStringLiteral("tab"), tab->id},
                                       {QStringLiteral("window"), tab->windowId}});
        if (!frame)
            return false;
        outgoing_.emplace_back(latest->socket, *frame);
        answered = std::make_shared<std::promise<bool>>();
        waiting_[id] = answered;
    }
    auto answer = answered->get_future();
    if (QThread::currentThread() == thread()) {
        sendOutgoing(); // the answer comes through this thread's events: do not wait for it here
        return true;
    }
    // By name, as the main queue does: the hand-off goes through the mutex above.
    QMetaObject::invokeMethod(this, "sendOutgoing", Qt::QueuedConnection);
    if (answer.wait_for(std::chrono::milliseconds(answerTimeoutMs_)) != std::future_status::ready)
        return false;
    return answer.get();
}

void BrowserExtensions::sendOutgoing() {
    std::lock_guard lock(mutex_);
    for (const auto& [socket, frame] : outgoing_)
        if (connections_.count(socket)) {
            socket->write(frame);
            socket->flush(); // also when the caller's thread is busy until the answer
        }
    outgoing_.clear();
}

bool BrowserExtensions::selectTab(const TabTarget& target) {
    return actOnTab(target, QStringLiteral("select"));
}

bool BrowserExtensions::closeTab(const TabTarget& target) {
    return actOnTab(target, QStringLiteral("close"));
}

void BrowserExtensions::onTabsChanged(std::function<void()> changed) {
    std::lock_guard lock(mutex_);
    changed_ = std::move(changed);
}

} // namespace kaleidra::platform
