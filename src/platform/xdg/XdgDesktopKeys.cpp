/*
 * Frees Alt+Tab for Kaleidra by removing it from the desktop's own key settings, and later puts it
 * back. keySettingsFor picks the settings store from the window manager's name and
 * XDG_CURRENT_DESKTOP. take dispatches to xfconf or kglobalaccel over the session bus, to
 * gsettings, or to an edit of Openbox's rc.xml, and serialises what was removed as a compact JSON
 * record tagged with that store. giveBack parses the record and restores only the bindings the
 * user has not changed since.
 */
#include "platform/xdg/XdgDesktopKeys.h"

#include "platform/xdg/XdgInstall.h"

#include <QCryptographicHash>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QXmlStreamReader>
#include <set>

namespace kaleidra::platform::xdg {

namespace {

// A key matches only when every modifier was recognised and the set is exactly Alt or Alt+Shift.
// Examples: Alt with ISO_Left_Tab is Backward, Alt+Shift with Tab is Backward, and an unrecognised
// modifier gives None.
AltTab altTab(const std::set<QString>& modifiers, const QString& key, bool modifiersKnown) {
    if (!modifiersKnown)
        return AltTab::None;
    const bool tab = key.compare(QLatin1String("Tab"), Qt::CaseInsensitive) == 0;
    const bool leftTab = key.compare(QLatin1String("ISO_Left_Tab"), Qt::CaseInsensitive) == 0;
    if (!tab && !leftTab)
        return AltTab::None;
    const std::set<QString> alt{QStringLiteral("alt")};
    const std::set<QString> altShift{QStringLiteral("alt"), QStringLiteral("shift")};
    if (modifiers == alt)
        return tab ? AltTab::Forward : AltTab::Backward;
    if (modifiers == altShift)
        return AltTab::Backward;
    return AltTab::None;
}

QString sha256(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

/// A method call on the session bus with a short wait: a settings daemon that hangs must not
/// hang Kaleidra.
class Service {
public:
    // Each call blocks for up to 3000 ms; a timeout or an error reply comes back as an error
    // message, which QDBusReply reports as invalid.
    Service(const char* name, const char* path, const char* interface)
        : name_(QLatin1String(name)), path_(QLatin1String(path)),
          interface_(QLatin1String(interface)) {}
    QDBusMessage call(const QString& method, const QVariantList& arguments) const {
        auto message = QDBusMessage::createMethodCall(name_, path_, interface_, method);
        message.setArguments(arguments);
        return QDBusConnection::sessionBus().call(message, QDBus::Block, 3000);
    }

private:
    QString name_, path_, interface_;
};

} // namespace

// Each leading <name> is a modifier, with Alt and Mod1 both counting as Alt. Example:
// "<Mod1><Shift>Tab" gives {alt, shift} with key Tab, so Backward. A '<' without a closing '>'
// gives None.
AltTab gtkAltTab(const QString& accelerator) {
    std::set<QString> modifiers;
    bool known = true;
    QString rest = accelerator.trimmed();
    while (rest.startsWith(QLatin1Char('<'))) {
        const qsizetype end = rest.indexOf(QLatin1Char('>'));
        if (end < 0)
            return AltTab::None;
        const QString name = rest.mid(1, end - 1).toLower();
        rest = rest.mid(end + 1);
        if (name == QLatin1String("alt") || name == QLatin1String("mod1"))
            modifiers.insert(QStringLiteral("alt"));
        else if (name == QLatin1String("shift"))
            modifiers.insert(QStringLiteral("shift"));
        else
            known = false; // Control, Super, Release…: another binding
    }
    return altTab(modifiers, rest, known);
}

AltTab openboxAltTab(const QString& key) {
    const QString combination = key.trimmed();
    // A space marks an Openbox key chain such as "A-x Tab", which is never a single Alt+Tab press.
    if (combination.isEmpty() || combination.contains(QLatin1Char(' ')))
        return AltTab::None;
    const QStringList parts = combination.split(QLatin1Char('-'));
    std::set<QString> modifiers;
    bool known = true;
    // Every part except the last is a modifier: "A-S-Tab" gives {alt, shift} with key Tab, so
    // Backward. A and S match case-sensitively, Mod1 in any case, and any other modifier such as C
    // makes the result None.
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        const QString& m = parts[i];
        if (m == QLatin1String("A") || m.compare(QLatin1String("Mod1"), Qt::CaseInsensitive) == 0)
            modifiers.insert(QStringLiteral("alt"));
        else if (m == QLatin1String("S"))
            modifiers.insert(QStringLiteral("shift"));
        else
            known = false;
    }
    return altTab(modifiers, parts.last(), known);
}

KeySettings keySettingsFor(const QString& windowManager, const QString& currentDesktop) {
    const QString wm = windowManager.toLower();
    const QStringList session = currentDesktop.toLower().split(QLatin1Char(':'));
    auto is = [&](const char* name) { return wm.contains(QLatin1String(name)); };
    // The order of the tests matters. "Mutter (Muffin)" must hit the Cinnamon test before the
    // generic mutter test would make it GNOME. A plain Mutter is Cinnamon only when the
    // colon-separated XDG_CURRENT_DESKTOP lists cinnamon or x-cinnamon.
    if (is("xfwm"))
        return KeySettings::Xfce;
    // Cinnamon's window manager calls itself "Mutter (Muffin)".
    if (is("muffin") || (is("mutter") && (session.contains(QStringLiteral("x-cinnamon")) ||
                                          session.contains(QStringLiteral("cinnamon")))))
        return KeySettings::Cinnamon;
    if (is("marco"))
        return KeySettings::Mate;
    if (is("kwin"))
        return KeySettings::Kde;
    if (is("openbox"))
        return KeySettings::Openbox;
    if (is("mutter") || is("gnome shell") || is("metacity"))
        return KeySettings::Gnome;
    return KeySettings::None;
}

// ---- Xfce ------------------------------------------------------------------------------

namespace {
constexpr const char* kXfconfChannel = "xfce4-keyboard-shortcuts";
constexpr const char* kXfwmBindings = "/xfwm4/custom";

Service xfconf() { return {"org.xfce.Xfconf", "/org/xfce/Xfconf", "org.xfce.Xfconf"}; }
} // namespace

Outcome takeXfconf() {
    auto bus = xfconf();
    // Fetches every property under /xfwm4/custom; a key's suffix after the prefix is its
    // accelerator, as in /xfwm4/custom/<Alt>Tab, which gives <Alt>Tab.
    QDBusReply<QVariantMap> all =
        bus.call(QStringLiteral("GetAllProperties"),
                 {QLatin1String(kXfconfChannel), QLatin1String(kXfwmBindings)});
    if (!all.isValid())
        return {{},
                QStringLiteral("Xfce's settings (xfconf) did not answer: ") +
                    all.error().message()};
    const QString prefix = QLatin1String(kXfwmBindings) + QLatin1Char('/');
    QJsonArray taken;
    for (auto it = all.value().cbegin(); it != all.value().cend(); ++it) {
        // Only string-valued properties are treated as key bindings; any other type is skipped.
        if (!it.key().startsWith(prefix) || it.value().typeId() != QMetaType::QString)
            continue;
        if (gtkAltTab(it.key().mid(prefix.size())) == AltTab::None)
            continue;
        // Resetting removes the binding; the record keeps the property and its old value so that
        // giveBackXfconf can set them again.
        QDBusReply<void> reset = bus.call(QStringLiteral("ResetProperty"),
                                          {QLatin1String(kXfconfChannel), it.key(), false});
        if (!reset.isValid()) {
            // After at least one reset, the function stops with a partial record instead of an
            // error, so the bindings already removed can still be restored. A failure on the first
            // reset has changed nothing and is reported.
            if (!taken.isEmpty())
                break; // what was freed is recorded, to be given back
            return {{},
                    QStringLiteral("Xfce's settings refused the change: ") +
                        reset.error().message()};
        }
        taken.append(QJsonObject{{QStringLiteral("property"), it.key()},
                                 {QStringLiteral("value"), it.value().toString()}});
    }
    // When nothing matched, an error is returned, so take stores no record.
    if (taken.isEmpty())
        return {{}, QStringLiteral("Xfce's window manager keys bind nothing to Alt+Tab.")};
    return {QJsonObject{{QStringLiteral("bindings"), taken}}, {}};
}

QString giveBackXfconf(const QJsonObject& record) {
    auto bus = xfconf();
    QString error;
    for (const QJsonValue& v : record.value(QStringLiteral("bindings")).toArray()) {
        const QString property = v[QStringLiteral("property")].toString();
        const QString value = v[QStringLiteral("value")].toString();
        // Only properties under /xfwm4/custom with a non-empty value are set back.
        if (!property.startsWith(QLatin1String(kXfwmBindings) + QLatin1Char('/')) ||
            value.isEmpty())
            continue;
        // A key the user has bound again since stays as it is.
        QDBusReply<QDBusVariant> now =
            bus.call(QStringLiteral("GetProperty"), {QLatin1String(kXfconfChannel), property});
        // A valid reply means the property exists again.
        if (now.isValid())
            continue;
        QDBusReply<void> set =
            bus.call(QStringLiteral("SetProperty"), {QLatin1String(kXfconfChannel), property,
                                                     QVariant::fromValue(QDBusVariant(value))});
        // A failure does not stop the loop; the last failure's message is returned, or an empty
        // string when every call succeeded.
        if (!set.isValid())
            error = QStringLiteral("Xfce's settings refused the change: ") + set.error().message();
    }
    return error;
}

// ---- KDE Plasma -----------------------------------------------------------------------

namespace {
// Qt packs a key and its modifiers into one int; kQtModifiers is the mask that splits the two.
constexpr int kQtAlt = 0x08000000, kQtShift = 0x02000000, kQtModifiers = int(0xfe000000u);
constexpr int kQtTab = 0x01000001, kQtBacktab = 0x01000002;

bool isQtAltTab(int combined) {
    // Example: Alt|Tab splits into modifiers kQtAlt and key kQtTab, which matches; Control|Alt|Tab
    // carries an extra modifier bit and does not.
    const int modifiers = combined & kQtModifiers, key = combined & ~kQtModifiers;
    if (modifiers == kQtAlt)
        return key == kQtTab || key == kQtBacktab;
    return modifiers == (kQtAlt | kQtShift) && (key == kQtTab || key == kQtBacktab);
}

Service kglobalaccel() { return {"org.kde.kglobalaccel", "/kglobalaccel", "org.kde.KGlobalAccel"}; }

// This is the four-string id passed to kglobalaccel: the component name and the action name, each
// given twice.
QStringList kwinAction(const QString& name) {
    return {QStringLiteral("kwin"), name, QStringLiteral("KWin"), name};
}

QJsonArray toJson(const QList<int>& keys) {
    QJsonArray a;
    for (int k : keys)
        a.append(k);
    return a;
}

QList<int> fromJson(const QJsonValue& value) {
    QList<int> keys;
    for (const QJsonValue& k : value.toArray())
        keys.append(k.toInt());
    return keys;
}
} // namespace

Outcome takeKGlobalAccel() {
    auto bus = kglobalaccel();
    QJsonArray taken;
    for (const QString& name : {QStringLiteral("Walk Through Windows"),
                                QStringLiteral("Walk Through Windows (Reverse)")}) {
        const QStringList action = kwinAction(name);
        // An action can carry several keys, and only the Alt+Tab and Alt+Shift+Tab variants are
        // removed; for example, [Alt+Tab, Meta+Tab] becomes [Meta+Tab].
        QDBusReply<QList<int>> keys = bus.call(QStringLiteral("shortcut"), {action});
        if (!keys.isValid())
            return {{},
                    QStringLiteral("KDE's shortcuts (kglobalaccel) did not answer: ") +
                        keys.error().message()};
        QList<int> rest;
        for (int k : keys.value())
            if (!isQtAltTab(k))
                rest.append(k);
        // If the list did not change, this action has nothing to take.
        if (rest.size() == keys.value().size())
            continue;
        QDBusReply<void> set =
            bus.call(QStringLiteral("setForeignShortcut"), {action, QVariant::fromValue(rest)});
        if (!set.isValid()) {
            if (!taken.isEmpty())
                break;
            return {{},
                    QStringLiteral("KDE's shortcuts refused the change: ") + set.error().message()};
        }
        // Both lists are kept: "after" lets giveBack detect later changes, and "before" is what it
        // restores.
        taken.append(QJsonObject{{QStringLiteral("action"), name},
                                 {QStringLiteral("before"), toJson(keys.value())},
                                 {QStringLiteral("after"), toJson(rest)}});
    }
    if (taken.isEmpty())
        return {{}, QStringLiteral("KWin's shortcuts bind nothing to Alt+Tab.")};
    return {QJsonObject{{QStringLiteral("actions"), taken}}, {}};
}

QString giveBackKGlobalAccel(const QJsonObject& record) {
    auto bus = kglobalaccel();
    QString error;
    for (const QJsonValue& v : record.value(QStringLiteral("actions")).toArray()) {
        const QString name = v[QStringLiteral("action")].toString();
        // Only the two KWin actions that take can change are restored; any other name is ignored.
        if (name != QLatin1String("Walk Through Windows") &&
            name != QLatin1String("Walk Through Windows (Reverse)"))
            continue;
        const QStringList action = kwinAction(name);
        QDBusReply<QList<int>> now = bus.call(QStringLiteral("shortcut"), {action});
        if (!now.isValid()) {
            error = QStringLiteral("KDE's shortcuts (kglobalaccel) did not answer: ") +
                    now.error().message();
            continue;
        }
        // A value equal to "after" means nobody has changed the shortcut since take.
        if (now.value() != fromJson(v[QStringLiteral("after")]))
            continue; // changed since: the user's
        QDBusReply<void> set =
            bus.call(QStringLiteral("setForeignShortcut"),
                     {action, QVariant::fromValue(fromJson(v[QStringLiteral("before")]))});
        if (!set.isValid())
            error = QStringLiteral("KDE's shortcuts refused the change: ") + set.error().message();
    }
    return error;
}

// ---- Openbox ---------------------------------------------------------------------------

namespace {

// A half-open character range [begin, end) into the parsed text.
struct Range {
    qsizetype begin = 0, end = 0;
};

/// The <keybind> elements directly under <keyboard> that bind Alt+Tab, each with the
/// indentation before it and the line end after it; or the reason the file cannot be read.
std::optional<std::vector<Range>> altTabKeybinds(const QString& text, QString* error) {
    QXmlStreamReader xml(text);
    // Holds the element names from the root down to the current element; the parent test uses the
    // last entry.
    std::vector<QString> path;
    std::vector<Range> found;
    std::optional<qsizetype> open;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            const QString name = xml.name().toString();
            if (name == QLatin1String("keybind") && !path.empty() &&
                path.back() == QLatin1String("keyboard") &&
                openboxAltTab(xml.attributes().value(QLatin1String("key")).toString()) !=
                    AltTab::None) {
                // characterOffset points just past the start tag, so searching back for '<' finds
                // where the tag began.
                const qsizetype tagEnd = xml.characterOffset();
                const qsizetype begin = text.lastIndexOf(QLatin1String("<"), tagEnd - 1);
                open = begin;
            }
            path.push_back(name);
        } else if (token == QXmlStreamReader::EndElement) {
            // The pop comes first, so path.back() is the keybind's parent when its end tag is
            // tested.
            path.pop_back();
            if (open && xml.name() == QLatin1String("keybind") && !path.empty() &&
                path.back() == QLatin1String("keyboard")) {
                // The range is widened to whole lines: for a line like "  <keybind
                // key="A-Tab">…</keybind>\n", the two spaces and the newline are removed too, so
                // no blank line is left.
                Range r{*open, xml.characterOffset()};
                while (r.begin > 0 && (text[r.begin - 1] == u' ' || text[r.begin - 1] == u'\t'))
                    --r.begin;
                if (r.end < text.size() && text[r.end] == u'\n')
                    ++r.end;
                found.push_back(r);
                open.reset();
            }
        }
    }
    // On any parse error no ranges are returned, so a malformed file is never partly edited.
    if (xml.hasError()) {
        *error = QStringLiteral("line %1: %2").arg(xml.lineNumber()).arg(xml.errorString());
        return std::nullopt;
    }
    return found;
}

std::optional<QByteArray> readBytes(const QString& path, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = path + QStringLiteral(": ") + file.errorString();
        return std::nullopt;
    }
    // 4 << 20 is 4 MiB; reading one byte more tells a file of exactly that size apart from a
    // larger one.
    constexpr qint64 kLimit = 4 << 20; // a configuration, not a data file
    QByteArray bytes = file.read(kLimit + 1);
    if (bytes.size() > kLimit) {
        *error = path + QStringLiteral(": larger than a configuration file can be");
        return std::nullopt;
    }
    return bytes;
}

} // namespace

Outcome takeOpenbox(const QString& file, const QString& userFile) {
    // The source is the given file if it exists, else the user's rc.xml, else the system default.
    const QString source = !file.isEmpty() && QFileInfo::exists(file) ? file
                           : QFileInfo::exists(userFile)
                               ? userFile
                               : QStringLiteral("/etc/xdg/openbox/rc.xml");
    QString error;
    const auto bytes = readBytes(source, &error);
    if (!bytes)
        return {{}, QStringLiteral("Openbox's configuration cannot be read: ") + error};
    const QString text = QString::fromUtf8(*bytes);
    // The round trip rejects bytes that are not valid UTF-8; the unedited parts are written back
    // from the decoded text and would otherwise change.
    if (text.toUtf8() != *bytes)
        return {{}, source + QStringLiteral(" is not UTF-8 text")};
    const auto ranges = altTabKeybinds(text, &error);
    if (!ranges)
        return {{}, source + QStringLiteral(" cannot be read as XML: ") + error};
    if (ranges->empty())
        return {{}, QStringLiteral("Openbox's configuration binds nothing to Alt+Tab.")};

    // The file openbox reads, unless it is the system's: then the user's own copy, which
    // openbox prefers to it (the system's file stays as it is, even to root).
    const bool own =
        !source.startsWith(QLatin1String("/etc/")) && !source.startsWith(QLatin1String("/usr/"));
    // Example: a source of /etc/xdg/openbox/rc.xml gives userFile as the target, so the user gets
    // an edited copy.
    const QString target = own ? source : userFile;
    QString changed;
    QJsonArray removed;
    qsizetype at = 0;
    // The ranges are in document order and do not overlap, so copying the gaps between them
    // rebuilds the file without the bindings; each removed fragment is kept verbatim.
    for (const Range& r : *ranges) {
        changed += text.mid(at, r.begin - at);
        removed.append(text.mid(r.begin, r.end - r.begin));
        at = r.end;
    }
    changed += text.mid(at);
    const QByteArray out = changed.toUtf8();

    QString backup;
    // The backup holds the target's bytes from before this write. When no target existed, the
    // record keeps an empty backup, which tells giveBackOpenbox to delete the file instead.
    if (QFileInfo::exists(target)) {
        backup = target + QStringLiteral(".kaleidra-backup");
        QString readError;
        // When the target differs from the source, the target's own current bytes are read for the
        // backup.
        const auto old = target == source ? bytes : readBytes(target, &readError);
        if (!old)
            return {{}, readError};
        if (auto e = writeFile(backup, *old))
            return {{}, QStringLiteral("cannot write the backup: ") + *e};
    }
    if (auto e = writeFile(target, out))
        return {{}, *e};
    // The hash of the written bytes lets giveBackOpenbox tell whether the file has been edited
    // since.
    return {QJsonObject{{QStringLiteral("file"), target},
                        {QStringLiteral("backup"), backup},
                        {QStringLiteral("removed"), removed},
                        {QStringLiteral("written"), sha256(out)}},
            {}};
}

QString giveBackOpenbox(const QJsonObject& record) {
    const QString target = record.value(QStringLiteral("file")).toString();
    const QString backup = record.value(QStringLiteral("backup")).toString();
    // A record without a file restores nothing and reports no error.
    if (target.isEmpty())
        return {};
    QString error;
    const auto now = readBytes(target, &error);
    if (!now)
        return QStringLiteral("Openbox's configuration cannot be read: ") + error;
    if (sha256(*now) == record.value(QStringLiteral("written")).toString()) {
        // Untouched since: the file as it was, byte for byte.
        if (backup.isEmpty()) {
            // An empty backup means the file did not exist before take, so removing it restores
            // that state.
            if (!QFile::remove(target))
                return QStringLiteral("cannot remove ") + target;
            return {};
        }
        const auto old = readBytes(backup, &error);
        if (!old)
            return QStringLiteral("the backup cannot be read: ") + error;
        if (auto e = writeFile(target, *old))
            return *e;
        // The backup is deleted only after the target has been rewritten from it.
        QFile::remove(backup);
        return {};
    }
    // Edited since: the bindings go back into its <keyboard>, the rest stays the user's.
    QString text = QString::fromUtf8(*now);
    // The fragments go right after the '>' of the first <keyboard opening tag, in their original
    // order.
    const qsizetype keyboard = text.indexOf(QLatin1String("<keyboard"));
    const qsizetype tagEnd = keyboard < 0 ? -1 : text.indexOf(QLatin1Char('>'), keyboard);
    if (tagEnd < 0)
        return target + QStringLiteral(" has no <keyboard> section to put the bindings back in");
    QString fragments = QStringLiteral("\n");
    for (const QJsonValue& v : record.value(QStringLiteral("removed")).toArray()) {
        const QString fragment = v.toString();
        QString ignored;
        // Only what was taken: keybind elements binding Alt+Tab, nothing else.
        const auto check = altTabKeybinds(QStringLiteral("<c><keyboard>") + fragment +
                                              QStringLiteral("</keyboard></c>"),
                                          &ignored);
        // Each fragment is wrapped in a <keyboard> parent and reparsed, and is kept only if that
        // yields exactly one Alt+Tab keybind; anything else, including text that does not parse,
        // is dropped.
        if (check && check->size() == 1)
            fragments += fragment;
    }
    text.insert(tagEnd + 1, fragments);
    if (auto e = writeFile(target, text.toUtf8()))
        return *e;
    return {};
}

// ---- the desktop ----------------------------------------------------------------------

namespace {
// Only the three gsettings desktops have a schema, and take calls this only for those three.
const char* gsettingsSchema(KeySettings settings) {
    switch (settings) {
    case KeySettings::Gnome:
        return "org.gnome.desktop.wm.keybindings";
    case KeySettings::Cinnamon:
        return "org.cinnamon.desktop.keybindings.wm";
    case KeySettings::Mate:
        return "org.mate.Marco.global-keybindings";
    default:
        return nullptr;
    }
}

QString userOpenboxFile() {
    // As in the XDG base directory rules, an unset, empty or relative XDG_CONFIG_HOME falls back
    // to HOME/.config.
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty() || !QDir::isAbsolutePath(config))
        config = QDir::homePath() + QStringLiteral("/.config");
    return config + QStringLiteral("/openbox/rc.xml");
}
} // namespace

KeySettings XdgDesktopKeys::settings() {
    // Without a windowManager callback, the name is empty, matches no test and gives None.
    return keySettingsFor(desktop_.windowManager ? desktop_.windowManager() : QString(),
                          qEnvironmentVariable("XDG_CURRENT_DESKTOP"));
}

QString XdgDesktopKeys::desktop() {
    switch (settings()) {
    case KeySettings::Xfce:
        return QStringLiteral("Xfce");
    case KeySettings::Gnome:
        return QStringLiteral("GNOME");
    case KeySettings::Cinnamon:
        return QStringLiteral("Cinnamon");
    case KeySettings::Mate:
        return QStringLiteral("MATE");
    case KeySettings::Kde:
        return QStringLiteral("KDE Plasma");
    case KeySettings::Openbox:
        return QStringLiteral("Openbox");
    case KeySettings::None:
        break;
    }
    return {};
}

DesktopKeys::Taken XdgDesktopKeys::take() {
    const KeySettings which = settings();
    Outcome outcome;
    switch (which) {
    case KeySettings::Xfce:
        outcome = takeXfconf();
        break;
    case KeySettings::Gnome:
    case KeySettings::Cinnamon:
    case KeySettings::Mate:
        outcome = takeGSettings(QLatin1String(gsettingsSchema(which)));
        break;
    case KeySettings::Kde:
        outcome = takeKGlobalAccel();
        break;
    case KeySettings::Openbox:
        outcome = takeOpenbox(desktop_.openboxConfigFile ? desktop_.openboxConfigFile() : QString(),
                              userOpenboxFile());
        // Openbox is told to reload only after a successful edit.
        if (outcome.error.isEmpty() && desktop_.reconfigureOpenbox)
            desktop_.reconfigureOpenbox();
        break;
    case KeySettings::None:
        return {{}, QStringLiteral("Kaleidra does not know this desktop's key settings.")};
    }
    if (!outcome.error.isEmpty())
        return {{}, outcome.error};
    // The store is saved in the record so that giveBack dispatches on it, whatever desktop is
    // running by then.
    outcome.record.insert(QStringLiteral("settings"), int(which));
    return {QJsonDocument(outcome.record).toJson(QJsonDocument::Compact), {}};
}

DesktopKeys::GivenBack XdgDesktopKeys::giveBack(const QByteArray& record) {
    const GivenBack unreadable{QStringLiteral("the record of what was changed cannot be read"),
                               false};
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(record, &parseError);
    // Bytes that do not parse as a JSON object give the unreadable result.
    if (!document.isObject())
        return unreadable;
    const QJsonObject r = document.object();
    QString error;
    switch (KeySettings(r.value(QStringLiteral("settings")).toInt())) {
    case KeySettings::Xfce:
        error = giveBackXfconf(r);
        break;
    case KeySettings::Gnome:
    case KeySettings::Cinnamon:
    case KeySettings::Mate:
        error = giveBackGSettings(r);
        break;
    case KeySettings::Kde:
        error = giveBackKGlobalAccel(r);
        break;
    case KeySettings::Openbox:
        error = giveBackOpenbox(r);
        // Openbox is reloaded only if it is still the running window manager.
        if (error.isEmpty() && desktop_.reconfigureOpenbox && settings() == KeySettings::Openbox)
            desktop_.reconfigureOpenbox();
        break;
    case KeySettings::None:
        return unreadable;
    }
    return {error, !error.isEmpty()};
}

} // namespace kaleidra::platform::xdg
