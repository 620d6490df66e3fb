/*
 * Checks the Linux desktop integration: autostart entries from XdgLoginItems, the application
 * entry and per-user install, native messaging hosts for browsers, the lookup of each desktop's
 * shortcut settings program, and sound-theme files for system sounds. The helpers in the anonymous
 * namespace read entries back independently of the writer: keyOf finds a key's raw value,
 * stringValue undoes string escapes, and parseExec turns an Exec value into arguments by the
 * Desktop Entry rules. Together they let each test compare the program path it passed in with what
 * a desktop would actually run. Every test works inside a QTemporaryDir, and one replaces PATH and
 * restores it through a scope guard.
 */
#include "platform/qt/QtSounds.h"
#include "platform/xdg/NativeHosts.h"
#include "platform/xdg/XdgInstall.h"
#include "platform/xdg/XdgLoginItems.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

using namespace kaleidra::platform;
using kaleidra::platform::xdg::XdgLoginItems;
namespace xdg = kaleidra::platform::xdg;
namespace nativehosts = kaleidra::platform::xdg::nativehosts;

namespace {
/// The Exec key's value read back as a desktop environment reads it (Desktop Entry
/// Specification, "The Exec key"): the string escapes first, then the quoted arguments,
/// then "%%" as "%". nullopt for anything the specification does not allow.
std::optional<QStringList> parseExec(const QString& value) {
    // First pass: undo the string-level escapes; any other escaped character is rejected, as is a
    // lone backslash at the end.
    QString text;
    for (int i = 0; i < value.size(); ++i) {
        if (value[i] != '\\') {
            text += value[i];
            continue;
        }
        if (++i == value.size())
            return std::nullopt;
        switch (value[i].unicode()) {
        case 's':
            text += ' ';
            break;
        case 'n':
            text += '\n';
            break;
        case 't':
            text += '\t';
            break;
        case 'r':
            text += '\r';
            break;
        case '\\':
            text += '\\';
            break;
        default:
            return std::nullopt;
        }
    }
    // Second pass splits on spaces; inArg records that an argument has started, so a quoted empty
    // string still yields an empty argument.
    QStringList args;
    QString arg;
    bool inArg = false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar ch = text[i];
        if (ch == ' ') {
            if (inArg)
                args << arg;
            arg.clear();
            inArg = false;
        } else if (ch == '"') {
            inArg = true;
            for (++i; i < text.size() && text[i] != '"'; ++i) {
                if (text[i] == '\\') {
                    // Inside quotes a backslash may only precede ", `, $ or another backslash;
                    // since the first pass already halved backslashes, one literal backslash in a
                    // quoted argument appears as four in the file.
                    if (++i == text.size() || !QStringLiteral("\"`$\\").contains(text[i]))
                        return std::nullopt;
                } else if (QStringLiteral("`$").contains(text[i])) {
                    return std::nullopt; // must be escaped inside quotes
                }
                arg += text[i];
            }
            if (i == text.size())
                return std::nullopt; // unterminated
        } else {
            inArg = true;
            arg += ch;
        }
    }
    if (inArg)
        args << arg;
    // Third pass: a lone % starts a field code and fails the parse, while %% becomes %, so 100%%
    // reads back as 100%.
    for (QString& a : args) {
        QString out;
        for (int i = 0; i < a.size(); ++i) {
            if (a[i] == '%') {
                if (i + 1 == a.size() || a[i + 1] != '%')
                    return std::nullopt; // a field code: not ours to write
                ++i;
            }
            out += a[i];
        }
        a = out;
    }
    return args;
}

/// A string value as the Desktop Entry specification reads it: \s, \n, \t, \r and \\.
QString stringValue(const QString& value) {
    // Unlike parseExec this never fails: an unknown escape keeps the escaped character, and a
    // trailing backslash stays as it is.
    QString out;
    for (int i = 0; i < value.size(); ++i) {
        if (value[i] != '\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        const QChar next = value[++i];
        out += next == 's'   ? QChar(' ')
               : next == 'n' ? QChar('\n')
               : next == 't' ? QChar('\t')
               : next == 'r' ? QChar('\r')
                             : next;
    }
    return out;
}

// Returns the value after the first line that starts with key=, or an empty string if none; lines
// are not trimmed and groups are not told apart, and the = keeps Exec from matching a TryExec
// line.
QString keyOf(const QString& entry, const QString& key) {
    for (const QString& line : entry.split('\n'))
        if (line.startsWith(key + '='))
            return line.mid(key.size() + 1);
    return {};
}

// Returns an empty string for a missing file, so checks on a missing entry fail on content.
QString read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}
} // namespace

class TestXdgLoginItems : public QObject {
    Q_OBJECT

private slots:
    // Each path holds characters the Exec or string escaping must handle; the writer must produce
    // text that parseExec accepts and that reads back to the same path.
    void execArgumentsReadBackAsWritten_data() {
        QTest::addColumn<QString>("path");
        QTest::newRow("plain") << "/usr/bin/kaleidra";
        QTest::newRow("spaces") << "/home/ann/My Apps/kaleidra";
        QTest::newRow("double quote") << "/opt/Kaleidra \"x\"/kaleidra";
        QTest::newRow("backslash") << "/tmp/a\\b\\\\c/kaleidra";
        QTest::newRow("dollar and backtick") << "/tmp/$HOME/`id`/kaleidra";
        QTest::newRow("percent") << "/tmp/100%/%f %%u/kaleidra";
        QTest::newRow("line break and tab") << "/tmp/a\nb\tc/kaleidra";
        QTest::newRow("non-ASCII") << "/home/zoë/Загрузки/kaleidra";
    }

    void execArgumentsReadBackAsWritten() {
        QFETCH(QString, path);
        QTemporaryDir home;
        // The autostart folder does not exist yet, so registerMainApp has to create it.
        XdgLoginItems items(path, home.path() + "/autostart");
        // nullopt means success; an error comes back as a message, as the blocked-path test reads
        // it.
        QCOMPARE(items.registerMainApp(), std::nullopt);
        QCOMPARE(items.status(), LoginItemStatus::Enabled);
        const QString entry = read(home.path() + "/autostart/io.github.kaleidra.Kaleidra.desktop");
        // The entry starts with exactly these three lines, in this order.
        QVERIFY(entry.startsWith("[Desktop Entry]\nType=Application\nName=Kaleidra\n"));
        // The login entry adds --background after the path; TryExec holds the path alone, as a
        // string value.
        QCOMPARE(parseExec(keyOf(entry, "Exec")), QStringList({path, "--background"}));
        QCOMPARE(stringValue(keyOf(entry, "TryExec")), path);
        // The application entry's Exec holds the path with no extra argument.
        auto app = xdg::applicationEntryText(path);
        QVERIFY(app);
        QCOMPARE(parseExec(keyOf(*app, "Exec")), QStringList({path}));
    }

    void controlCharactersAreRefused() {
        QTemporaryDir home;
        // \x01 is a control character that neither form of escaping can carry, so registration
        // reports an error and nothing is registered.
        XdgLoginItems items(QStringLiteral("/tmp/a\x01/kaleidra"), home.path() + "/autostart");
        QVERIFY(items.registerMainApp().has_value());
        QCOMPARE(items.status(), LoginItemStatus::NotRegistered);
    }

    void theEntryFollowsTheRunningCopy() {
        QTemporaryDir home;
        const QString autostart = home.path() + "/autostart";
        // A temporary XdgLoginItems registers a build path and is destroyed; its entry file stays
        // for the next instance.
        QCOMPARE(XdgLoginItems("/home/ann/build/kaleidra", autostart).registerMainApp(),
                 std::nullopt);
        // Started again from elsewhere (installed since): the entry now starts that copy.
        XdgLoginItems moved("/home/ann/.local/bin/kaleidra", autostart);
        // refreshRegistration rewrites the existing entry with this instance's program path.
        QCOMPARE(moved.refreshRegistration(), std::nullopt);
        QCOMPARE(parseExec(keyOf(read(autostart + "/io.github.kaleidra.Kaleidra.desktop"), "Exec")),
                 QStringList({"/home/ann/.local/bin/kaleidra", "--background"}));
        // Nothing registered: a refresh registers nothing.
        QCOMPARE(moved.unregisterMainApp(), std::nullopt);
        QCOMPARE(moved.refreshRegistration(), std::nullopt);
        QVERIFY(QDir(autostart).isEmpty());
    }

    void anEntryUnderItsEarlierNameIsRenamed() {
        // Earlier versions named the entry kaleidra.desktop: it still counts, and the next
        // start puts it under the application's id, with TryExec.
        QTemporaryDir home;
        const QString autostart = home.path() + "/autostart";
        QVERIFY(QDir().mkpath(autostart));
        QFile earlier(autostart + "/kaleidra.desktop");
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        // An entry in the earlier form: a quoted Exec and no TryExec.
        earlier.write("[Desktop Entry]\nType=Application\nName=Kaleidra\n"
                      "Exec=\"/usr/bin/kaleidra\" --background\n");
        earlier.close();
        XdgLoginItems items("/usr/bin/kaleidra", autostart);
        // The earlier file alone already counts as enabled, before any refresh.
        QCOMPARE(items.status(), LoginItemStatus::Enabled);
        QCOMPARE(items.refreshRegistration(), std::nullopt);
        // After the refresh only the new name is left; the earlier file is gone.
        QCOMPARE(QDir(autostart).entryList(QDir::Files),
                 QStringList{"io.github.kaleidra.Kaleidra.desktop"});
        // TryExec is compared raw here, since this path has nothing to escape.
        QCOMPARE(keyOf(read(items.entryPath()), "TryExec"), QStringLiteral("/usr/bin/kaleidra"));
        // Turned off, neither name is left.
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        earlier.close();
        QCOMPARE(items.unregisterMainApp(), std::nullopt);
        QCOMPARE(items.status(), LoginItemStatus::NotRegistered);
        QVERIFY(QDir(autostart).isEmpty());
    }

    void anEntryThatCannotBeWrittenIsAnErrorNamingWhere_data() {
        QTest::addColumn<QString>("blocked"); // a file or folder in the way, under the home
        QTest::addColumn<QString>("named");   // what the error names, under the home
        // The autostart path is itself a file, so the folder cannot be made.
        QTest::newRow("a file where the folder should be") << "autostart"
                                                           << "/autostart";
        // The trailing x makes mkpath create a folder at the entry's own path, with a file inside
        // so it is not empty.
        QTest::newRow("a folder where the entry should be")
            << "autostart/io.github.kaleidra.Kaleidra.desktop/x"
            << "/autostart/io.github.kaleidra.Kaleidra.desktop";
    }

    void anEntryThatCannotBeWrittenIsAnErrorNamingWhere() {
        QFETCH(QString, blocked);
        QFETCH(QString, named);
        QTemporaryDir home;
        // mkpath makes the parent of blocked, then an empty file is created at blocked itself.
        QVERIFY(QDir().mkpath(QFileInfo(home.path() + "/" + blocked).absolutePath()));
        QFile blocker(home.path() + "/" + blocked);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        XdgLoginItems items("/usr/bin/kaleidra", home.path() + "/autostart");
        const auto error = items.registerMainApp();
        QVERIFY(error.has_value());
        // The error names the exact path that is in the way, under this temporary home.
        QVERIFY2(error->contains(home.path() + named), qPrintable(*error));
        QCOMPARE(items.status(), LoginItemStatus::NotRegistered);
    }

    void installLocations_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("installed");
        // Rows cover system folders, the user's ~/.local/bin and ~/bin, and near misses: a
        // subfolder of ~/.local/bin, a .. that leaves /usr, and /usrlocal, which only shares a
        // prefix with /usr.
        QTest::newRow("package") << "/usr/bin/kaleidra" << true;
        QTest::newRow("local") << "/usr/local/bin/kaleidra" << true;
        QTest::newRow("opt") << "/opt/kaleidra/bin/kaleidra" << true;
        QTest::newRow("user") << "/home/ann/.local/bin/kaleidra" << true;
        QTest::newRow("user bin") << "/home/ann/bin/kaleidra" << true;
        QTest::newRow("build folder")
            << "/home/ann/src/kaleidra/build/dev/src/app/kaleidra" << false;
        QTest::newRow("download") << "/home/ann/Downloads/kaleidra" << false;
        QTest::newRow("temporary") << "/tmp/kaleidra" << false;
        QTest::newRow("below ~/.local/bin") << "/home/ann/.local/bin/old/kaleidra" << false;
        QTest::newRow("dot-dot out of /usr") << "/usr/../tmp/kaleidra" << false;
        QTest::newRow("look-alike") << "/usrlocal/kaleidra" << false;
    }

    void installLocations() {
        QFETCH(QString, path);
        QFETCH(bool, installed);
        // The home folder is passed in, so the user rows are judged against /home/ann and not this
        // machine's home.
        QCOMPARE(xdg::isInstallLocation(path, "/home/ann"), installed);
    }

    void installForUserCopiesEntryAndIcons() {
        QTemporaryDir tmp;
        // The program is a small shell script, so the copied bytes can be compared exactly.
        const QString program = tmp.path() + "/build/kaleidra";
        QVERIFY(QDir().mkpath(tmp.path() + "/build"));
        QFile p(program);
        QVERIFY(p.open(QIODevice::WriteOnly));
        p.write("#!/bin/sh\necho new\n");
        p.close();
        QFile::setPermissions(program, QFile::permissions(program) | QFile::ExeOwner);
        // All three folders lie under the temporary folder and none exists yet; installForUser
        // creates them.
        const xdg::UserFolders folders{tmp.path() + "/home/.local/bin",
                                       tmp.path() + "/home/.local/share/applications",
                                       tmp.path() + "/home/.local/share/icons"};
        QImage icon(64, 64, QImage::Format_ARGB32);
        icon.fill(Qt::cyan);
        // result carries an optional error and the installed program's path.
        const auto result = xdg::installForUser(program, icon, folders);
        QCOMPARE(result.error, std::nullopt);
        QCOMPARE(result.program, folders.bin + "/kaleidra");
        QCOMPARE(read(result.program), QStringLiteral("#!/bin/sh\necho new\n"));
        QVERIFY(QFileInfo(result.program).isExecutable());
        const QString entry = read(folders.applications + "/io.github.kaleidra.Kaleidra.desktop");
        // The application entry runs the installed copy, not the build path.
        QCOMPARE(parseExec(keyOf(entry, "Exec")), QStringList({result.program}));
        QCOMPARE(keyOf(entry, "Icon"), QStringLiteral("kaleidra"));
        QCOMPARE(keyOf(entry, "Categories"), QStringLiteral("Utility;"));
        QCOMPARE(keyOf(entry, "StartupWMClass"), QStringLiteral("Kaleidra")); // Qt's WM_CLASS
        // One PNG per size is written under hicolor from the single 64x64 image, so 48 is scaled
        // down and 128 and 256 are scaled up.
        for (int side : {48, 128, 256}) {
            const QImage png(folders.icons +
                             QStringLiteral("/hicolor/%1x%1/apps/kaleidra.png").arg(side));
            QCOMPARE(png.size(), QSize(side, side));
        }
        // Installing from the installed copy itself changes nothing and fails nothing.
        QCOMPARE(xdg::installForUser(result.program, icon, folders).error, std::nullopt);
        QCOMPARE(read(result.program), QStringLiteral("#!/bin/sh\necho new\n"));
        // A file where the bin folder should be: an error that says so, nothing half-done.
        const xdg::UserFolders blocked{tmp.path() + "/build/kaleidra", folders.applications,
                                       folders.icons};
        QVERIFY(xdg::installForUser(program, icon, blocked).error.has_value());
    }

    void browsersFindTheHostOfTheInstalledCopy() {
        QTemporaryDir tmp;
        const QString home = tmp.path() + "/home";
        // This user has used Chromium and Firefox, never Google Chrome or Brave.
        QVERIFY(QDir().mkpath(home + "/.config/chromium/Default"));
        QVERIFY(QDir().mkpath(home + "/.mozilla/firefox"));
        // Browsers are found by their profile folders; the two made above give two results.
        const auto folders = nativehosts::userFolders(home, {});
        QCOMPARE(folders.size(), 2u);
        // A program whose path the shell must not read: it reports the arguments it got.
        const QString program = tmp.path() + "/it's a $(dir)/kaleidra";
        QVERIFY(QDir().mkpath(QFileInfo(program).path()));
        QFile p(program);
        QVERIFY(p.open(QIODevice::WriteOnly));
        // printf prints each argument followed by |, so the output shows exactly which arguments
        // arrived and where they were split.
        p.write("#!/bin/sh\nprintf '%s|' \"$@\"\n");
        p.close();
        QFile::setPermissions(program, QFile::permissions(program) | QFile::ExeOwner);

        const QString data = home + "/.local/share";
        // nullopt means success; the host goes under data/kaleidra and a manifest into each
        // browser found.
        QCOMPARE(nativehosts::installForUser(program, data, folders), std::nullopt);
        const QString host = data + "/kaleidra/native-messaging-host";
        QVERIFY(QFileInfo(host).isExecutable());
        QProcess run;
        // The arguments a browser passes; the host must pass them on, in order, after
        // --native-messaging-host.
        run.start(host, {"chrome-extension://abc/", "--parent-window=0"});
        // Five seconds bounds a hang instead of blocking the test run.
        QVERIFY(run.waitForFinished(5000));
        QCOMPARE(run.readAllStandardOutput(),
                 QByteArray("--native-messaging-host|chrome-extension://abc/|--parent-window=0|"));

        // Reads a manifest as JSON, or yields an empty object if the file is missing, so absent
        // keys compare as empty.
        const auto manifest = [](const QString& path) {
            QFile file(path);
            return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object()
                                                  : QJsonObject();
        };
        const QJsonObject chromium = manifest(
            home + "/.config/chromium/NativeMessagingHosts/io.github.kaleidra.kaleidra.json");
        // Chromium's manifest lists allowed origins, while Firefox's lists extension ids.
        QCOMPARE(chromium["name"].toString(), QStringLiteral("io.github.kaleidra.kaleidra"));
        QCOMPARE(chromium["path"].toString(), host);
        QCOMPARE(chromium["allowed_origins"].toArray(),
                 QJsonArray{QString::fromLatin1(nativehosts::kChromiumOrigin)});
        const QJsonObject firefox =
            manifest(home + "/.mozilla/native-messaging-hosts/io.github.kaleidra.kaleidra.json");
        QCOMPARE(firefox["allowed_extensions"].toArray(),
                 QJsonArray{QString::fromLatin1(nativehosts::kFirefoxExtensionId)});
        // A browser without a profile gets no manifest folder at all.
        QVERIFY(!QFileInfo::exists(home + "/.config/google-chrome"));
        // The extension lies beside the host, to be added to each browser.
        for (const char* name : {"manifest.json", "background.js", "kaleidra.xpi"})
            QVERIFY(QFileInfo(data + "/kaleidra/browser-extension/" + name).size() > 0);
    }

    void aSystemInstallReachesTheBrowsersItsPackageDoesNot() {
        QTemporaryDir tmp;
        const QString home = tmp.path() + "/home";
        // All four browser profiles exist here.
        for (const char* profile : {"/.config/chromium", "/.config/google-chrome",
                                    "/.config/BraveSoftware/Brave-Browser", "/.mozilla"})
            QVERIFY(QDir().mkpath(home + profile));
        const QString host = QStringLiteral("/usr/libexec/kaleidra/native-messaging-host");
        const auto folders = nativehosts::userFolders(home, {});
        QCOMPARE(nativehosts::reachOtherBrowsers(host, folders), std::nullopt);
        const QString chrome =
            home + "/.config/google-chrome/NativeMessagingHosts/io.github.kaleidra.kaleidra.json";
        const QString brave = home + "/.config/BraveSoftware/Brave-Browser/NativeMessagingHosts/"
                                     "io.github.kaleidra.kaleidra.json";
        for (const QString& path : {chrome, brave}) {
            QFile file(path);
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
            // Each file must be byte for byte what manifest(false, host) returns.
            QCOMPARE(file.readAll(), nativehosts::manifest(false, host));
        }
        // Chromium and Firefox have the package's own, system-wide.
        QVERIFY(!QFileInfo::exists(home + "/.config/chromium/NativeMessagingHosts"));
        QVERIFY(!QFileInfo::exists(home + "/.mozilla/native-messaging-hosts"));
        // Only a copy in the system's programs folder, with its host beside it, is one.
        QCOMPARE(nativehosts::systemHost(tmp.path() + "/bin/kaleidra"), QString());
    }

    void shortcutSettingsOnlyWhereKnownAndInstalled() {
        // A PATH of the test's own, with the programs it names, whatever this machine has:
        // each desktop's keys are where its own program keeps the window manager's.
        QTemporaryDir bin;
        // The old PATH is captured by value in the guard and put back on any exit from the test.
        const auto restore = qScopeGuard([path = qgetenv("PATH")] { qputenv("PATH", path); });
        const auto install = [&](const char* program) {
            QFile file(bin.filePath(QString::fromLatin1(program)));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("#!/bin/sh\n");
            file.close();
            // Read and execute for the owner only, enough for a PATH lookup to find it.
            QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::ExeOwner));
        };
        // PATH holds only the temporary folder, so no real program on this machine is found.
        qputenv("PATH", QFile::encodeName(bin.path()));
        // Checked before anything is installed: a known desktop without its program gives nullopt.
        QCOMPARE(xdg::shortcutSettingsCommand("XFCE"), std::nullopt); // not installed
        install("xfwm4-settings");
        install("cinnamon-settings");
        install("systemsettings");
        // XFCE gives the program alone; Cinnamon and KDE also pass an argument naming a settings
        // page.
        QCOMPARE(xdg::shortcutSettingsCommand("XFCE"), QStringList{"xfwm4-settings"});
        QCOMPARE(xdg::shortcutSettingsCommand("X-Cinnamon"),
                 QStringList({"cinnamon-settings", "keyboard"}));
        QCOMPARE(xdg::shortcutSettingsCommand("KDE"), QStringList({"systemsettings", "kcm_keys"}));
        QCOMPARE(xdg::shortcutSettingsCommand("GNOME"), std::nullopt);   // not installed
        QCOMPARE(xdg::shortcutSettingsCommand("openbox"), std::nullopt); // not known
        QCOMPARE(xdg::shortcutSettingsCommand(""), std::nullopt);
    }

    void systemSoundsComeFromTheSoundTheme() {
        // Debian's sound-theme-freedesktop is installed by ./dev.
        QVERIFY(QtSounds::systemSoundFile(SystemSound::Click).endsWith("/audio-volume-change.oga"));
        QVERIFY(QtSounds::systemSoundFile(SystemSound::Notice).endsWith("/message.oga"));
    }
};

QTEST_MAIN(TestXdgLoginItems)
#include "tst_xdgloginitems.moc"
