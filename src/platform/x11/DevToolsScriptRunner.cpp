/*
 * Turns a few recognised script texts into HTTP GET requests against a browser's DevTools endpoint
 * on loopback. run matches the source against three fixed patterns. A tab list or tab action
 * resolves a port through portOf, reads /json/list through pages, which makes one time-bounded
 * exchange with get, and then either formats every page as a list line or picks one page and
 * requests /json/close/ID or /json/activate/ID for it. Addresses are compared in the form
 * listedAddress writes, which is also the form the list lines carry, so an address taken from a
 * list line matches again.
 */
#include "platform/x11/DevToolsScriptRunner.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTcpSocket>

namespace kaleidra::platform::x11 {

namespace {
// A script string literal: a double quote, then any run of characters that are neither a quote nor
// a backslash, or backslash-escaped pairs, then the closing quote. Group 1 is the raw,
// still-escaped content, which unquoted decodes. run substitutes this for %1, so each %1 in a
// pattern adds one capture group.
const QString kQuoted = QStringLiteral(R"re("((?:[^"\\]|\\.)*)")re");
// 8 << 20 bytes is 8 MiB. get gives up once the collected answer reaches this size.
constexpr qsizetype kMaxAnswer = 8 << 20; // no tab list is larger; garbage is cut off here

/// An address as the tab list carries it: "|" (the list's separator) written as %7C, which
/// names the same address. Every other character passes as it is.
QString listedAddress(const QString& url) {
    // The argument is const and QString::replace works in place, so a copy is changed. Example:
    // "a|b" becomes "a%7Cb".
    QString text = url;
    return text.replace(QLatin1Char('|'), QLatin1String("%7C"));
}

/// A DevTools target id: hexadecimal digits, bounded. Checked whole (\A…\z, as $ would
/// let a final line break through) before it goes into a request path.
bool isPageId(const QString& id) {
    // Static, so the pattern compiles only once. An id longer than 64 characters, or one with any
    // non-hex character such as a slash, fails.
    static const QRegularExpression shape(QStringLiteral("\\A[0-9A-Fa-f]{1,64}\\z"));
    return shape.match(id).hasMatch();
}
} // namespace

DevToolsScriptRunner::DevToolsScriptRunner(QMap<QString, quint16> ports, int timeoutMs,
                                           PortFinder find)
    : ports_(std::move(ports)), timeoutMs_(timeoutMs), find_(std::move(find)) {}

QString DevToolsScriptRunner::unquoted(const QString& text) {
    QString value;
    value.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text[i];
        if (ch != QLatin1Char('\\') || i + 1 == text.size()) {
            value += ch;
            continue;
        }
        const QChar next = text[++i];
        value += next == QLatin1Char('n')   ? QChar('\n')
                 : next == QLatin1Char('r') ? QChar('\r')
                                            : next;
    }
    return value;
}

// The configured map takes precedence over the finder. With neither, the browser has no port and
// callers report that no endpoint is open.
std::optional<quint16> DevToolsScriptRunner::portOf(const QString& browser) const {
    if (auto it = ports_.find(browser); it != ports_.end())
        return *it;
    if (find_)
        return find_(browser);
    return std::nullopt;
}

std::optional<QByteArray> DevToolsScriptRunner::get(quint16 port, const QString& path) const {
    // One HTTP/1.1 exchange on loopback, bounded in time; nothing but 127.0.0.1 is asked.
    // The endpoint keeps connections open, so the body ends where Content-Length says.
    QTcpSocket socket;
    // The clock starts before connecting, so connect time is subtracted from what reading may use
    // later.
    QElapsedTimer clock;
    clock.start();
    socket.connectToHost(QHostAddress(QHostAddress::LocalHost), port);
    if (!socket.waitForConnected(timeoutMs_))
        return std::nullopt;
    // The path goes into the request line unchanged. Callers here pass only fixed paths or ids
    // that have passed isPageId.
    socket.write(
        QStringLiteral("GET %1 HTTP/1.1\r\nHost: 127.0.0.1:%2\r\nConnection: close\r\n\r\n")
            .arg(path)
            .arg(port)
            .toLatin1());
    QByteArray answer;
    qsizetype headerEnd = -1;
    qsizetype length = -1;
    while (answer.size() < kMaxAnswer) {
        // Because of the assignment inside the condition, the separator is searched for only until
        // it first appears. In a status line such as "HTTP/1.1 200 OK", bytes 9 to 11 are the
        // status code, so any other code fails the whole exchange.
        if (headerEnd < 0 && (headerEnd = answer.indexOf("\r\n\r\n")) >= 0) {
            if (!answer.startsWith("HTTP/1.") || answer.mid(9, 3) != "200")
                return std::nullopt;
            static const QRegularExpression contentLength(
                QStringLiteral("\r\ncontent-length:\\s*(\\d+)"),
                QRegularExpression::CaseInsensitiveOption);
            // The search covers the header up to and including the last header line's break, so
            // every header line after the status line is preceded by the \r\n the pattern needs.
            // Example: "Content-Length: 42" sets length to 42.
            const auto m = contentLength.match(QString::fromLatin1(answer.left(headerEnd + 2)));
            if (m.hasMatch())
                length = m.captured(1).toLongLong();
        }
        // Example: with headerEnd 100 and length 42, the answer needs at least 146 bytes, and the
        // body is bytes 104 to 145. Any bytes past that are dropped.
        if (headerEnd >= 0 && length >= 0 && answer.size() >= headerEnd + 4 + length)
            return answer.mid(headerEnd + 4, length);
        const int left = timeoutMs_ - int(clock.elapsed());
        if (left <= 0)
            return std::nullopt;
        // If the wait fails while the socket is still connected, the time has run out. If the
        // socket has closed after the header, the server ended the body by closing, which covers
        // answers without Content-Length.
        if (!socket.waitForReadyRead(left)) {
            if (socket.state() == QAbstractSocket::ConnectedState || headerEnd < 0)
                return std::nullopt;          // too slow, or closed before it said anything
            return answer.mid(headerEnd + 4); // closed: the body is what came
        }
        answer += socket.readAll();
    }
    // Reached only when the answer reaches kMaxAnswer before it is complete.
    return std::nullopt;
}

std::optional<std::vector<DevToolsScriptRunner::Page>>
DevToolsScriptRunner::pages(quint16 port) const {
    // Only array entries whose type is "page" become tabs, kept in the endpoint's order. A missing
    // id, title or url reads as an empty string.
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

ScriptAnswer DevToolsScriptRunner::actOnTab(const QString& browser, int window, int tab,
                                            const QString& address, const QString& action) const {
    const auto port = portOf(browser);
    if (!port)
        return {QStringLiteral("%1 has no DevTools endpoint open").arg(browser), {}};
    const auto list = pages(*port);
    if (!list)
        return {QStringLiteral("%1 does not answer").arg(browser), {}};
    // Tab T of window W while it still shows the address; else the first with it; else none.
    const Page* target = nullptr;
    // The tab number counts from 1, so tab 3 means (*list)[2]. It is used only while that page
    // still shows the address, because pages may have opened or closed since the list was read.
    if (window == 1 && tab >= 1 && tab <= int(list->size()) &&
        listedAddress((*list)[tab - 1].url) == address)
        target = &(*list)[tab - 1];
    for (std::size_t i = 0; !target && i < list->size(); ++i)
        if (listedAddress((*list)[i].url) == address)
            target = &(*list)[i];
    // When no page shows the address, no error and no items are returned.
    if (!target)
        return {std::nullopt, {}};
    // Page ids are the browser's own; only ids of the expected shape go into a path.
    if (!isPageId(target->id))
        return {QStringLiteral("unexpected page id"), {}};
    // Only success of the exchange (status 200) counts; the response body is not looked at.
    if (!get(*port, QStringLiteral("/json/%1/%2").arg(action, target->id)))
        return {QStringLiteral("%1 did not %2 the tab").arg(browser, action), {}};
    return {std::nullopt, {}};
}

ScriptAnswer DevToolsScriptRunner::run(const QString& source) {
    // Each %1 becomes kQuoted. In tabAction this gives group 1 the browser, group 2 the optional
    // activate line, group 3 the address, group 4 the tab, group 5 the window and group 6 the
    // action.
    static const QRegularExpression list(
        QStringLiteral(R"re(^tell application %1\n    set tabList to \{\}\n)re").arg(kQuoted));
    static const QRegularExpression tabAction(
        QStringLiteral(
            R"re(^tell application %1\n(    activate\n)?    set targetURL to %1\n    try\n)re"
            R"re(        if URL of tab (\d+) of window (\d+) is targetURL then\n)re"
            R"re(            (tell window|close tab))re")
            .arg(kQuoted));
    static const QRegularExpression activate(
        QStringLiteral(R"re(^tell application id %1 to activate$)re").arg(kQuoted));

    // The list pattern is anchored only on its first two lines; anything after them is ignored.
    if (auto m = list.match(source); m.hasMatch()) {
        const QString browser = unquoted(m.captured(1));
        const auto port = portOf(browser);
        if (!port)
            return {QStringLiteral("%1 has no DevTools endpoint open").arg(browser), {}};
        const auto pageList = pages(*port);
        if (!pageList)
            return {QStringLiteral("%1 does not answer").arg(browser), {}};
        ScriptAnswer answer;
        int index = 0;
        // Each item is title|||address|||1|||index. The window is always 1 and the index counts
        // from 1 in endpoint order, which is the tab number actOnTab later uses.
        for (const auto& page : *pageList)
            answer.items.emplace_back(QStringLiteral("%1|||%2|||1|||%3")
                                          .arg(page.title, listedAddress(page.url))
                                          .arg(++index));
        return answer;
    }
    if (auto m = tabAction.match(source); m.hasMatch()) {
        const bool close = m.captured(6) == QLatin1String("close tab");
        return actOnTab(unquoted(m.captured(1)), m.captured(5).toInt(), m.captured(4).toInt(),
                        unquoted(m.captured(3)),
                        close ? QStringLiteral("close") : QStringLiteral("activate"));
    }
    if (activate.match(source).hasMatch())
        return {std::nullopt, {}}; // the workspace has already activated the application
    return {QStringLiteral("this script is not understood here"), {}};
}

} // namespace kaleidra::platform::x11
