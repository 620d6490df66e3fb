#include "windows/WindowItem.h"

#include <QHash>
#include <QUrl>

namespace kaleidra {

namespace {
QString formId(const WindowItem::Fields& f) {
    if (!f.isTab)
        return QStringLiteral("%1-%2").arg(f.ownerPID).arg(f.windowID);
    // The title as given, before an empty one is replaced by the application's name.
    const auto titleHash = static_cast<qint64>(qHash(f.windowTitle, QHashSeed::globalSeed()));
    return QStringLiteral("%1-%2-%3-%4")
        .arg(f.ownerPID)
        .arg(f.windowID)
        .arg(f.tabIndex.value_or(0))
        .arg(titleHash);
}
} // namespace

WindowItem::WindowItem(Fields fields) : f_(std::move(fields)), id_(formId(f_)) {
    if (f_.windowTitle.isEmpty())
        f_.windowTitle = f_.appName;
}

std::optional<QString> WindowItem::domainName() const {
    if (!f_.tabURL || f_.tabURL->isEmpty())
        return std::nullopt;
    QString address = *f_.tabURL;
    if (!address.contains(QLatin1String("://")))
        address.prepend(QLatin1String("https://"));
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    QString host = url.host();
    if (host.isEmpty())
        return std::nullopt;
    if (host.startsWith(QLatin1String("www.")))
        host.remove(0, 4);
    return host;
}

size_t qHash(const WindowItem& item, size_t seed) noexcept { return qHash(item.id(), seed); }

QString searchQuery(const QString& searchText) { return searchText.trimmed().toLower(); }

bool matchesQuery(const WindowItem& item, const QString& query) {
    if (item.windowTitle().toLower().contains(query) || item.appName().toLower().contains(query))
        return true;
    const auto& url = item.tabURL();
    return url && url->toLower().contains(query);
}

} // namespace kaleidra
