#pragma once

#include "platform/BrowserTabService.h"
#include "platform/qt/NativeMessaging.h"

#include <QObject>
#include <QStringList>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

class QLocalSocket;

namespace kaleidra::platform {

/// The Kaleidra extension in each browser, connected through the browser's native messaging
/// host: the tabs each one last reported, and requests to select or close one of them.
///
/// A browser's extension reports its whole tab list whenever it changes, so a listing is
/// read from memory. Connections are taken and served on the thread this object lives on;
/// every other member may be called from any thread.
class BrowserExtensions final : public QObject, public BrowserTabService {
    Q_OBJECT
public:
    /// One tab as an extension reports it.
    struct Tab {
        double id = 0;       ///< the browser's tab id
        double windowId = 0; ///< the browser's window id
        int index = 0;       ///< 0-based position in its window
        QString title;
        QString url;
        bool active = false;
        double lastAccessed = 0; ///< milliseconds since 1970; 0 when unknown
    };

    explicit BrowserExtensions(int answerTimeoutMs = 2000, QObject* parent = nullptr);
    ~BrowserExtensions() override;

    /// Takes a connection from a native messaging host, relaying for the browser with this
    /// process id, and greets the extension behind it. The connection is served until
    /// either side closes it or it sends anything malformed.
    void accept(QLocalSocket* socket, qint64 browserPid);

    /// The browsers whose extension is connected and has said who it is, by name.
    QStringList connectedBrowsers() const;
    /// The process id of the browser of this name, while its extension is connected.
    std::optional<qint64> browserPid(const QString& browser) const;

    TabListing listTabs(const QString& browser) override;
    bool selectTab(const TabTarget& target) override;
    bool closeTab(const TabTarget& target) override;
    void onTabsChanged(std::function<void()> changed) override;

    /// The reported tab a target means: the tab at its place while it still shows the
    /// address, else the first with the address; nullopt for none.
    static std::optional<Tab> resolve(const std::vector<Tab>& tabs, const TabTarget& target);
    /// The reported tabs as a listing: windows numbered from 1 in the order of their ids,
    /// each window's tabs most recently used first.
    static TabListing listingOf(const std::vector<Tab>& tabs);
    /// A reported tab list, read strictly: entries that are not tabs are skipped, texts cut
    /// to what a card shows, and at most kMaxTabs are kept.
    static std::vector<Tab> readTabs(const QJsonValue& list);
    static constexpr int kMaxTabs = 5000;

private slots:
    /// Writes the requests queued by other threads, on this object's thread.
    void sendOutgoing();

private:
    struct Connection;
    /// False when the message ended the connection.
    bool received(Connection& connection, const QJsonObject& message);
    void drop(QLocalSocket* socket, const QString& why);
    /// The connection of this browser's latest extension that reported tabs; the caller
    /// holds the mutex.
    const Connection* latestOf(const QString& browser) const;
    /// Asks the browser's extension to select or close a tab and waits for its answer.
    bool actOnTab(const TabTarget& target, const QString& action);
    void notifyChanged();

    const int answerTimeoutMs_;
    mutable std::mutex mutex_; // guards everything below
    std::map<QLocalSocket*, std::unique_ptr<Connection>> connections_;
    std::map<int, std::shared_ptr<std::promise<bool>>> waiting_;
    std::vector<std::pair<QLocalSocket*, QByteArray>> outgoing_;
    int nextRequest_ = 1;
    std::uint64_t hellos_ = 0; // orders the connections: the latest hello wins a name
    std::function<void()> changed_;
};

} // namespace kaleidra::platform
