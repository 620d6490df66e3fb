/*
 * Reads the installed applications' desktop files once, then answers which entry belongs to a
 * window's WM_CLASS or to a file path, and loads application icons by name or path. load() parses
 * every *.desktop file in the XDG application folders into entries_ under a once flag. After that
 * the list only gets read, so lookups need no lock. Icon loading is static and separate from the
 * entries. It walks the icon themes set through setIconThemes, which are shared under a mutex, and
 * then the pixmaps folders, decoding through readIcon with size limits.
 */
#include "platform/xdg/DesktopEntries.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLocale>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTextStream>

namespace kaleidra::platform::xdg {

std::optional<DesktopEntry> DesktopEntries::parse(const QString& path) {
    QFile file(path);
    // An unreadable file or one over 1 MiB (1 << 20 bytes) yields no entry, so an odd file in an
    // application folder is never read whole.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text) || file.size() > 1 << 20)
        return std::nullopt;
    const QString lang = QLocale().name();             // e.g. de_DE
    const QString shortLang = lang.section('_', 0, 0); // de
    DesktopEntry entry;
    entry.id = QFileInfo(path).completeBaseName();
    entry.path = path;
    QString localized;
    bool inMain = false;
    bool isApplication = false;
    bool hidden = false;
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        // A section header switches keys on or off: only keys under [Desktop Entry] count, so a
        // Name in a later [Desktop Action …] section cannot overwrite the application's name.
        if (line.startsWith('[')) {
            inMain = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!inMain || line.startsWith('#'))
            continue;
        const int eq = line.indexOf('=');
        // Skips lines without '=' (index -1) and lines with an empty key (index 0).
        if (eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        // For locale de_DE, a "Name[de_DE]" always wins, while "Name[de]" is taken only while
        // nothing localized is set yet. Exec loses its field codes, so "firefox %u" becomes
        // "firefox".
        if (key == QLatin1String("Type"))
            isApplication = value == QLatin1String("Application");
        else if (key == QLatin1String("Name"))
            entry.name = value;
        else if (key == QStringLiteral("Name[%1]").arg(lang) ||
                 (localized.isEmpty() && key == QStringLiteral("Name[%1]").arg(shortLang)))
            localized = value;
        else if (key == QLatin1String("Icon"))
            entry.icon = value;
        else if (key == QLatin1String("Exec"))
            entry.exec =
                QString(value).remove(QRegularExpression(QStringLiteral("%[a-zA-Z]"))).trimmed();
        else if (key == QLatin1String("StartupWMClass"))
            entry.startupWMClass = value;
        else if (key == QLatin1String("Hidden") || key == QLatin1String("NoDisplay"))
            hidden = hidden || value == QLatin1String("true");
    }
    // An entry needs Type=Application and a plain Name; a localized Name alone is not enough.
    if (!isApplication || entry.name.isEmpty())
        return std::nullopt;
    if (!localized.isEmpty())
        entry.name = localized;
    Q_UNUSED(hidden) // hidden entries still name their windows' application
    return entry;
}

void DesktopEntries::load() {
    // call_once makes concurrent first callers parse the folders a single time, and entries_ never
    // changes afterwards.
    std::call_once(loaded_, [this] {
        QStringList seen;
        // The user's applications folder comes first in this list, so its file of a given name is
        // the one kept.
        for (const QString& dir :
             QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation)) {
            const auto files = QDir(dir).entryInfoList({QStringLiteral("*.desktop")}, QDir::Files);
            for (const QFileInfo& info : files) {
                if (seen.contains(info.fileName()))
                    continue; // the user's own entry shadows the system's
                seen << info.fileName();
                if (auto entry = parse(info.absoluteFilePath()))
                    entries_.push_back(std::move(*entry));
            }
        }
    });
}

std::optional<DesktopEntry> DesktopEntries::forWindowClass(const QString& wmClass,
                                                           const QString& instance) {
    load();
    if (wmClass.isEmpty() && instance.isEmpty())
        return std::nullopt;
    // An empty field never matches, so entries without StartupWMClass cannot match an empty class
    // or instance.
    auto matches = [](const QString& a, const QString& b) {
        return !a.isEmpty() && a.compare(b, Qt::CaseInsensitive) == 0;
    };
    // Three passes, from strongest to weakest: a StartupWMClass match anywhere beats an id match,
    // which beats an executable match. For example, id "org.gnome.Nautilus" matches class
    // "nautilus" through its last dot-section in the second pass.
    for (const auto& e : entries_)
        if (matches(e.startupWMClass, wmClass) || matches(e.startupWMClass, instance))
            return e;
    for (const auto& e : entries_)
        if (matches(e.id, wmClass) || matches(e.id, instance) ||
            matches(e.id.section('.', -1), wmClass))
            return e;
    for (const auto& e : entries_) {
        // The first word of Exec without its folder: "/usr/bin/firefox --new-window" gives
        // "firefox".
        const QString program = QFileInfo(e.exec.section(' ', 0, 0)).fileName();
        if (matches(program, instance) || matches(program, wmClass))
            return e;
    }
    return std::nullopt;
}

std::optional<DesktopEntry> DesktopEntries::forPath(const QString& path) {
    load();
    for (const auto& e : entries_)
        if (e.path == path)
            return e;
    // A path outside the loaded folders is parsed on each call and not added to entries_.
    return parse(path);
}

namespace {
// Guards the shared theme list: setIconThemes replaces it, and loadIcon copies it under the lock
// before searching.
std::mutex themesMutex;
QStringList& iconThemes() {
    static QStringList themes{QStringLiteral("hicolor")};
    return themes;
}

// reader.size() comes from the file's header, so an oversized raster is refused before any pixels
// are decoded. SVG is rendered straight at maxSide. The result is at most maxSide a side, in
// premultiplied ARGB32.
std::optional<QImage> readIcon(const QString& file, int maxSide) {
    QImageReader reader(file);
    const QSize size = reader.size();
    // Drawings (SVG) are drawn at the size they are shown; pictures scaled down if larger.
    if (reader.format() == "svg" || reader.format() == "svgz")
        reader.setScaledSize(QSize(maxSide, maxSide));
    else if (size.isValid() && (size.width() > 4096 || size.height() > 4096))
        return std::nullopt; // no icon is that large
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    if (image.width() > maxSide || image.height() > maxSide)
        image = image.scaled(maxSide, maxSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}
} // namespace

// Drops empty names, names with '/' and repeats, then appends hicolor when missing. For example,
// {"Papirus", "", "a/b", "Papirus"} becomes {"Papirus", "hicolor"}.
void DesktopEntries::setIconThemes(const QStringList& themes) {
    QStringList list;
    for (const QString& t : themes)
        if (!t.isEmpty() && !t.contains(QLatin1Char('/')) && !list.contains(t))
            list << t;
    if (!list.contains(QLatin1String("hicolor")))
        list << QStringLiteral("hicolor");
    std::lock_guard lock(themesMutex);
    iconThemes() = list;
}

std::optional<QImage> DesktopEntries::loadIcon(const QString& nameOrPath, int maxSide) {
    if (nameOrPath.isEmpty())
        return std::nullopt;
    // An absolute path is read directly and is not searched in any theme.
    if (QFileInfo(nameOrPath).isAbsolute())
        return QFileInfo(nameOrPath).isFile() ? readIcon(nameOrPath, maxSide) : std::nullopt;
    if (nameOrPath.contains(QLatin1Char('/')) || nameOrPath.startsWith(QLatin1Char('.')))
        return std::nullopt; // a name, never a way out of the icon folders
    QString name = nameOrPath;
    // A name given with its extension is shortened to the bare name, so "firefox.png" becomes
    // "firefox"; each extension listed is four characters long.
    for (const char* extension : {".png", ".svg", ".xpm"})
        if (name.endsWith(QLatin1String(extension)))
            name.chop(4);
    QStringList themes;
    {
        std::lock_guard lock(themesMutex);
        themes = iconThemes();
    }
    const QStringList dataDirs =
        QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
    const char* const sizes[] = {"scalable", "256x256", "128x128", "96x96",
                                 "64x64",    "48x48",   "32x32"};
    // The theme is the outermost loop, so every size in the user's theme is tried before hicolor.
    // Within a theme, scalable comes first, then 256x256 down to 32x32, then each data folder,
    // then svg, png and xpm. The first file that decodes is returned.
    for (const QString& theme : themes)
        for (const char* size : sizes)
            for (const QString& data : dataDirs)
                for (const char* extension : {"svg", "png", "xpm"}) {
                    const QString file =
                        QStringLiteral("%1/icons/%2/%3/apps/%4.%5")
                            .arg(data, theme, QLatin1String(size), name, QLatin1String(extension));
                    if (QFileInfo::exists(file))
                        if (auto icon = readIcon(file, maxSide))
                            return icon;
                }
    // The pixmaps folders are the fallback after every theme has been searched, one data folder at
    // a time.
    for (const QString& data : dataDirs) {
        const QDir pixmaps(data + QStringLiteral("/pixmaps"));
        for (const char* extension : {"png", "svg", "xpm"})
            if (const QString file = pixmaps.filePath(name + '.' + QLatin1String(extension));
                QFileInfo::exists(file))
                if (auto icon = readIcon(file, maxSide))
                    return icon;
        // Sized variants, as xterm's: mini.xterm_32x32.xpm, mini.xterm_48x48.xpm.
        std::optional<QImage> best;
        // The widths compared are taken after readIcon has scaled them down. With maxSide 32, a
        // 32x32 and a 48x48 variant both measure 32, and the one read first stays because the
        // comparison is strict.
        const auto sized = pixmaps.entryList(
            {name + QStringLiteral("_*x*.xpm"), name + QStringLiteral("_*x*.png")}, QDir::Files);
        for (const QString& file : sized)
            if (auto icon = readIcon(pixmaps.filePath(file), maxSide))
                if (!best || icon->width() > best->width())
                    best = icon;
        if (best)
            return best;
    }
    return std::nullopt;
}

} // namespace kaleidra::platform::xdg
