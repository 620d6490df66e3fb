/*
 * Tests the handling of the desktops' own Alt+Tab bindings: parsers that classify a binding or
 * pick the settings kind for a window manager, and take/give-back pairs that remove Alt+Tab from
 * kglobalaccel, GSettings, xfconf and openbox's rc.xml and later restore it from a record. The
 * service tests run the real daemons on a private session bus that initTestCase starts after
 * pointing XDG_CONFIG_HOME at a temporary folder, so the user's own settings stay untouched. Each
 * take returns an Outcome whose empty error means success and whose record goes to the matching
 * give-back, which returns an empty string on success. Settings are inspected through the
 * gsettings and xfconf-query tools.
 */
#include "Children.h"
#include "platform/xdg/XdgDesktopKeys.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <memory>

#undef signals
#include <gio/gio.h>
// gio's headers use signals as an identifier, which Qt's macro of that name would rewrite, so it
// is undefined around the include and restored after it.
#define signals Q_SIGNALS

using namespace kaleidra::platform::xdg;
using kaleidra::test::SessionBus;

/// The desktops' own Alt+Tab, taken and given back through their real settings services
/// (dconf behind GSettings, xfconfd) on a private session bus, and openbox's file.
class TestDesktopKeys : public QObject {
    Q_OBJECT

    QTemporaryDir config_;
    // The private session bus; created last in initTestCase, so the services it starts see the
    // temporary config home.
    std::unique_ptr<SessionBus> bus_;

    static QString run(const QString& program, const QStringList& arguments) {
        QProcess p;
        p.start(program, arguments);
        // A run that takes more than 20 seconds or exits nonzero returns its stderr behind a
        // "failed: " prefix, which callers test with startsWith.
        if (!p.waitForFinished(20000) || p.exitCode() != 0)
            return QStringLiteral("failed: ") + QString::fromUtf8(p.readAllStandardError());
        return QString::fromUtf8(p.readAllStandardOutput());
    }
    static QString gsettings(const QStringList& arguments) {
        return run(QStringLiteral("gsettings"), arguments);
    }
    static QString xfconf(const QStringList& arguments) {
        // Every query targets the xfce4-keyboard-shortcuts channel; callers add the property and
        // value flags.
        return run(QStringLiteral("xfconf-query"),
                   QStringList{QStringLiteral("-c"), QStringLiteral("xfce4-keyboard-shortcuts")} +
                       arguments);
    }
    static QByteArray read(const QString& path) {
        QFile f(path);
        // An absent file reads as "(missing)", which differs from any content compared here.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
    }
    static void write(const QString& path, const QByteArray& bytes) {
        QFile f(path);
        // Truncate, so shorter content replaces longer content with nothing left over.
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }

private slots:
    void initTestCase() {
        QVERIFY(config_.isValid());
        // The services the bus starts keep their settings here, not in the user's.
        qputenv("XDG_CONFIG_HOME", config_.path().toLocal8Bit());
        // Unset so GSettings falls back to its default backend, dconf, reached over the private
        // bus.
        qunsetenv("GSETTINGS_BACKEND");
        // KWin's shortcuts as kglobalaccel finds them at its start: Alt+Tab, and another key
        // the user added.
        QVERIFY(QDir().mkpath(config_.path()));
        // Each action line holds the active keys separated by a tab, then the default, then the
        // friendly name: forward walking is bound to Alt+Tab and Meta+Tab, reverse walking to
        // Alt+Shift+Backtab.
        write(config_.filePath(QStringLiteral("kglobalshortcutsrc")),
              "[kwin]\n"
              "Walk Through Windows=Alt+Tab\tMeta+Tab,Alt+Tab,Walk Through Windows\n"
              "Walk Through Windows (Reverse)=Alt+Shift+Backtab,Alt+Shift+Backtab,"
              "Walk Through Windows (Reverse)\n"
              "_k_friendly_name=KWin\n");
        bus_ = std::make_unique<SessionBus>();
        QVERIFY(bus_->isRunning());
    }

    /// KDE's kglobalaccel (with no KWin to grab the keys here): Alt+Tab and Alt+Shift+Tab
    /// leave KWin's two actions, other keys stay, and giving back restores both lists.
    void kglobalaccelTakenAndGivenBack() {
        // The daemon runs without a display, so the offscreen platform replaces any inherited one.
        auto env = kaleidra::test::environmentWithout({"QT_QPA_PLATFORM="});
        env.push_back("QT_QPA_PLATFORM=offscreen");
        const pid_t daemon = kaleidra::test::spawnChild({QStringLiteral("kglobalaccel5")}, env);
        QVERIFY(daemon > 0);
        auto bus = QDBusConnection::sessionBus();
        QTRY_VERIFY_WITH_TIMEOUT(
            bus.interface()->isServiceRegistered(QStringLiteral("org.kde.kglobalaccel")), 20000);
        // Asks kglobalaccel for an action's keys as Qt integer key codes; a failed call yields
        // {-1}, which matches no expected list.
        const auto shortcut = [&](const char* action) {
            auto m = QDBusMessage::createMethodCall(
                QStringLiteral("org.kde.kglobalaccel"), QStringLiteral("/kglobalaccel"),
                QStringLiteral("org.kde.KGlobalAccel"), QStringLiteral("shortcut"));
            m.setArguments({QStringList{QStringLiteral("kwin"), QLatin1String(action),
                                        QStringLiteral("KWin"), QLatin1String(action)}});
            QDBusReply<QList<int>> keys = bus.call(m);
            return keys.isValid() ? keys.value() : QList<int>{-1};
        };
        // Qt's modifier flags and key codes, ORed into the integer form the service returns:
        // Alt+Tab is 0x08000000 | 0x01000001.
        constexpr int alt = 0x08000000, shift = 0x02000000, meta = 0x10000000;
        constexpr int tab = 0x01000001, backtab = 0x01000002;
        const QList<int> forward{alt | tab, meta | tab}, backward{alt | shift | backtab};
        QCOMPARE(shortcut("Walk Through Windows"), forward);
        QCOMPARE(shortcut("Walk Through Windows (Reverse)"), backward);

        // Taking removes Alt+Tab and Alt+Shift+Backtab but keeps Meta+Tab, the key the user added,
        // which leaves the reverse action with no keys.
        const Outcome taken = takeKGlobalAccel();
        QVERIFY2(taken.error.isEmpty(), qPrintable(taken.error));
        QCOMPARE(shortcut("Walk Through Windows"), QList<int>{meta | tab});
        QCOMPARE(shortcut("Walk Through Windows (Reverse)"), QList<int>{});
        // Giving back with the record restores both lists, order included.
        QCOMPARE(giveBackKGlobalAccel(taken.record), QString());
        QCOMPARE(shortcut("Walk Through Windows"), forward);
        QCOMPARE(shortcut("Walk Through Windows (Reverse)"), backward);
        ::kill(daemon, SIGTERM);
        // Waits up to five seconds for the daemon to end after the SIGTERM above.
        kaleidra::test::waitForChild(daemon, 5000);
    }

    void cleanupTestCase() {
        // GLib ends a process whose session bus goes, as a session's end; this one outlives
        // its private bus.
        if (GDBusConnection* c = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)) {
            // Has to happen before bus_.reset(); once the private bus is gone, GLib would already
            // have acted on the closed connection.
            g_dbus_connection_set_exit_on_close(c, FALSE);
            g_object_unref(c);
        }
        bus_.reset();
    }

    // gtk syntax is read without regard to case, with Mod1 as Alt and ISO_Left_Tab as the shifted
    // Tab; any other modifier, another key or an unclosed bracket gives None. In openbox syntax, A
    // or Mod1 before Tab counts, with S in either order for backward, while W, M and key chains do
    // not.
    void whichBindingsAreAltTab_data() {
        QTest::addColumn<bool>("openbox");
        QTest::addColumn<QString>("binding");
        QTest::addColumn<int>("expected");
        const int none = int(AltTab::None), forward = int(AltTab::Forward),
                  back = int(AltTab::Backward);
        QTest::newRow("alt tab") << false << "<Alt>Tab" << forward;
        QTest::newRow("mod1 tab") << false << "<Mod1>Tab" << forward;
        QTest::newRow("shift alt tab") << false << "<Shift><Alt>Tab" << back;
        QTest::newRow("alt shift tab") << false << "<Alt><Shift>Tab" << back;
        QTest::newRow("alt left tab") << false << "<Alt>ISO_Left_Tab" << back;
        QTest::newRow("any case") << false << "<ALT>tab" << forward;
        QTest::newRow("super tab") << false << "<Super>Tab" << none;
        QTest::newRow("control alt tab") << false << "<Control><Alt>Tab" << none;
        QTest::newRow("alt above tab") << false << "<Alt>Above_Tab" << none;
        QTest::newRow("tab alone") << false << "Tab" << none;
        QTest::newRow("unclosed") << false << "<Alt Tab" << none;
        QTest::newRow("disabled") << false << "disabled" << none;
        QTest::newRow("openbox alt tab") << true << "A-Tab" << forward;
        QTest::newRow("openbox mod1 tab") << true << "Mod1-Tab" << forward;
        QTest::newRow("openbox shift") << true << "A-S-Tab" << back;
        QTest::newRow("openbox shift first") << true << "S-A-Tab" << back;
        QTest::newRow("openbox super") << true << "W-Tab" << none;
        QTest::newRow("openbox chain") << true << "C-a A-Tab" << none;
        QTest::newRow("openbox meta") << true << "M-Tab" << none;
    }
    void whichBindingsAreAltTab() {
        QFETCH(bool, openbox);
        QFETCH(QString, binding);
        QFETCH(int, expected);
        // The casts let one int column hold AltTab values for both parsers.
        QCOMPARE(int(openbox ? openboxAltTab(binding) : gtkAltTab(binding)), expected);
    }

    void eachWindowManagersSettings_data() {
        QTest::addColumn<QString>("windowManager");
        QTest::addColumn<QString>("session");
        QTest::addColumn<int>("expected");
        // The window manager's name decides, with the session as a hint: Mutter with no session is
        // GNOME, Mutter (Muffin) under X-Cinnamon is Cinnamon, and i3 and an empty name have
        // nothing to take.
        QTest::newRow("xfwm4") << "Xfwm4"
                               << "XFCE" << int(KeySettings::Xfce);
        QTest::newRow("gnome shell") << "GNOME Shell"
                                     << "GNOME" << int(KeySettings::Gnome);
        QTest::newRow("mutter") << "Mutter"
                                << "" << int(KeySettings::Gnome);
        QTest::newRow("cinnamon") << "Mutter (Muffin)"
                                  << "X-Cinnamon" << int(KeySettings::Cinnamon);
        QTest::newRow("marco") << "Metacity (Marco)"
                               << "MATE" << int(KeySettings::Mate);
        QTest::newRow("kwin") << "KWin"
                              << "KDE" << int(KeySettings::Kde);
        QTest::newRow("openbox") << "Openbox"
                                 << "" << int(KeySettings::Openbox);
        QTest::newRow("i3") << "i3"
                            << "i3" << int(KeySettings::None);
        QTest::newRow("none") << ""
                              << "" << int(KeySettings::None);
    }
    void eachWindowManagersSettings() {
        QFETCH(QString, windowManager);
        QFETCH(QString, session);
        QFETCH(int, expected);
        QCOMPARE(int(keySettingsFor(windowManager, session)), expected);
    }

    /// GNOME's, Cinnamon's and MATE's schemas, as installed: Alt+Tab leaves every key that
    /// binds it, the other bindings stay, and giving back restores every value.
    void gsettingsTakenAndGivenBack_data() {
        QTest::addColumn<QString>("schema");
        QTest::addColumn<QString>("customKey");
        QTest::addColumn<QString>("customValue");
        // Each row sets one key first: GNOME's list mixes Alt+Tab with Super+W, Cinnamon's mixes
        // Alt+Above_Tab with Mod1+Shift+Tab, and MATE's key holds a single string rather than a
        // list.
        QTest::newRow("GNOME") << "org.gnome.desktop.wm.keybindings"
                               << "switch-windows"
                               << "['<Alt>Tab', '<Super>w']";
        QTest::newRow("Cinnamon") << "org.cinnamon.desktop.keybindings.wm"
                                  << "switch-group"
                                  << "['<Alt>Above_Tab', '<Mod1><Shift>Tab']";
        QTest::newRow("MATE") << "org.mate.Marco.global-keybindings"
                              << "switch-windows-backward"
                              << "'<Alt><Shift>Tab'";
    }
    void gsettingsTakenAndGivenBack() {
        QFETCH(QString, schema);
        QFETCH(QString, customKey);
        QFETCH(QString, customValue);
        // The custom value is set before the snapshot, so before holds it and giving back must
        // restore it too.
        QVERIFY(!gsettings({QStringLiteral("set"), schema, customKey, customValue})
                     .startsWith(QLatin1String("failed")));
        const QString before = gsettings({QStringLiteral("list-recursively"), schema});
        QVERIFY2(before.contains(QLatin1String("<Alt>Tab")), qPrintable(before));

        const Outcome taken = takeGSettings(schema);
        QVERIFY2(taken.error.isEmpty(), qPrintable(taken.error));
        const QString during = gsettings({QStringLiteral("list-recursively"), schema});
        for (const QString& line : during.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            // list-recursively prints schema, key and value separated by spaces; the value is
            // everything from the third field on.
            const QString value = line.section(QLatin1Char(' '), 2);
            // Splitting on single quotes exposes each accelerator, and the pieces between them,
            // such as brackets and commas, classify as None anyway.
            for (const QString& accelerator : value.split(QLatin1Char('\'')))
                QVERIFY2(gtkAltTab(accelerator) == AltTab::None, qPrintable(line));
        }
        // What is not Alt+Tab stays bound.
        QVERIFY(during.contains(QLatin1String("<Control><Alt>Tab")));
        // Only the GNOME row has a Super binding to look for.
        if (customValue.contains(QLatin1String("Super")))
            QVERIFY(during.contains(QLatin1String("'<Super>w'")));

        QCOMPARE(giveBackGSettings(taken.record), QString());
        QCOMPARE(gsettings({QStringLiteral("list-recursively"), schema}), before);
        // Reset afterwards so the next row starts from the schema's defaults.
        QVERIFY(!gsettings({QStringLiteral("reset"), schema, customKey})
                     .startsWith(QLatin1String("failed")));
    }

    void gsettingsKeepsWhatTheUserSetSince() {
        // After taking, the user rebinds switch-windows; giving back must keep that new value and
        // still restore switch-windows-backward, which nobody touched since.
        const QString schema = QStringLiteral("org.cinnamon.desktop.keybindings.wm");
        const QString before = gsettings({QStringLiteral("list-recursively"), schema});
        const Outcome taken = takeGSettings(schema);
        QVERIFY2(taken.error.isEmpty(), qPrintable(taken.error));
        gsettings({QStringLiteral("set"), schema, QStringLiteral("switch-windows"),
                   QStringLiteral("['<Super>Tab']")});
        QCOMPARE(giveBackGSettings(taken.record), QString());
        QCOMPARE(
            gsettings({QStringLiteral("get"), schema, QStringLiteral("switch-windows")}).trimmed(),
            QStringLiteral("['<Super>Tab']"));
        QCOMPARE(
            gsettings({QStringLiteral("get"), schema, QStringLiteral("switch-windows-backward")})
                .trimmed(),
            QStringLiteral("['<Shift><Alt>Tab']"));
        // Resetting the user's change brings the whole schema back to its starting listing.
        gsettings({QStringLiteral("reset"), schema, QStringLiteral("switch-windows")});
        QCOMPARE(gsettings({QStringLiteral("list-recursively"), schema}), before);
    }

    void gsettingsSaysWhatIsMissing() {
        // An absent schema gives an empty record and an error saying it is not installed.
        const Outcome taken = takeGSettings(QStringLiteral("org.example.not.installed"));
        QVERIFY(taken.record.isEmpty());
        QVERIFY2(taken.error.contains(QLatin1String("not installed")), qPrintable(taken.error));
        // Giving back a record that names that schema also returns a message.
        QVERIFY(!giveBackGSettings(QJsonObject{{"schema", "org.example.not.installed"}}).isEmpty());
    }

    /// xfwm4's bindings as xfwm4 keeps them once it has run: its own copy of the defaults.
    void xfconfTakenAndGivenBack() {
        // xfwm4 keeps a custom copy beside the defaults; these three entries are created (-n) as
        // strings, two of them Alt+Tab bindings and one Super+Tab.
        for (const auto& [accelerator, action] :
             {std::pair{"<Alt>Tab", "cycle_windows_key"},
              std::pair{"<Alt><Shift>Tab", "cycle_reverse_windows_key"},
              std::pair{"<Super>Tab", "switch_window_key"}})
            QVERIFY(!xfconf({"-p", QStringLiteral("/xfwm4/custom/") + QLatin1String(accelerator),
                             "-n", "-t", "string", "-s", QLatin1String(action)})
                         .startsWith(QLatin1String("failed")));
        const QString before = xfconf({"-l", "-v"});
        QVERIFY2(before.contains(QLatin1String("/xfwm4/custom/<Alt>Tab")), qPrintable(before));

        // Taking deletes only the Alt+Tab and Alt+Shift+Tab custom entries.
        const Outcome taken = takeXfconf();
        QVERIFY2(taken.error.isEmpty(), qPrintable(taken.error));
        const QString during = xfconf({"-l", "-v"});
        QVERIFY(!during.contains(QLatin1String("/xfwm4/custom/<Alt>Tab")));
        QVERIFY(!during.contains(QLatin1String("/xfwm4/custom/<Alt><Shift>Tab")));
        QVERIFY(during.contains(QLatin1String("/xfwm4/custom/<Super>Tab")));
        // The defaults are the desktop's, never changed.
        QVERIFY(during.contains(QLatin1String("/xfwm4/default/<Alt>Tab")));

        QCOMPARE(giveBackXfconf(taken.record), QString());
        // Giving back recreates the entries with their old actions, so the listing is identical.
        QCOMPARE(xfconf({"-l", "-v"}), before);
        // Taken again, with the key bound anew meanwhile: that binding is the user's.
        const Outcome again = takeXfconf();
        QVERIFY2(again.error.isEmpty(), qPrintable(again.error));
        // Between take and give-back the user binds Alt+Tab to another action; giving back keeps
        // that binding and restores only the reverse one.
        xfconf({"-p", "/xfwm4/custom/<Alt>Tab", "-n", "-t", "string", "-s", "workspace_1_key"});
        QCOMPARE(giveBackXfconf(again.record), QString());
        QCOMPARE(xfconf({"-p", "/xfwm4/custom/<Alt>Tab"}).trimmed(),
                 QStringLiteral("workspace_1_key"));
        QCOMPARE(xfconf({"-p", "/xfwm4/custom/<Alt><Shift>Tab"}).trimmed(),
                 QStringLiteral("cycle_reverse_windows_key"));
    }

    /// Openbox's file: the Alt+Tab keybinds leave it and come back byte for byte; edited
    /// meanwhile, they come back into the edited file.
    void openboxFileTakenAndGivenBack() {
        QTemporaryDir dir;
        const QString rc = dir.filePath(QStringLiteral("openbox/rc.xml"));
        QDir(dir.path()).mkpath(QStringLiteral("openbox"));
        // The file mixes a non-ASCII comment that must survive unchanged, a multi-line A-Tab
        // keybind whose layout must come back exactly, and an A-Tab nested in the C-a chain, which
        // is not Alt+Tab by itself and must stay.
        const QByteArray original =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<openbox_config xmlns=\"http://openbox.org/3.4/rc\">\n"
            "  <!-- Fenêtres -->\n"
            "  <keyboard>\n"
            "    <keybind key=\"W-e\"><action "
            "name=\"Execute\"><command>kate</command></action></keybind>\n"
            "    <keybind key=\"A-Tab\">\n"
            "      <action name=\"NextWindow\"><finalactions><action "
            "name=\"Focus\"/></finalactions></action>\n"
            "    </keybind>\n"
            "    <keybind key=\"A-S-Tab\"><action name=\"PreviousWindow\"/></keybind>\n"
            "    <keybind key=\"C-a\"><keybind key=\"A-Tab\"><action "
            "name=\"Close\"/></keybind></keybind>\n"
            "  </keyboard>\n"
            "  <mouse/>\n"
            "</openbox_config>\n";
        write(rc, original);
        // Source and destination are the same file here, so a backup beside it holds the original
        // bytes.
        const Outcome taken = takeOpenbox(rc, rc);
        QVERIFY2(taken.error.isEmpty(), qPrintable(taken.error));
        const QByteArray during = read(rc);
        // Matching the line break after the tag singles out the top-level A-Tab, since the chained
        // one continues on the same line.
        QVERIFY(!during.contains("key=\"A-Tab\">\n"));
        QVERIFY(!during.contains("A-S-Tab"));
        QVERIFY(during.contains("W-e"));
        QVERIFY(during.contains("<keybind key=\"C-a\"><keybind key=\"A-Tab\">")); // a chain
        QVERIFY(during.contains("Fenêtres"));
        QCOMPARE(read(rc + QStringLiteral(".kaleidra-backup")), original);
        QCOMPARE(giveBackOpenbox(taken.record), QString());
        QCOMPARE(read(rc), original);

        // Second round: an unrelated edit made after taking must survive giving back, with the
        // removed keybinds put back in their original layout.
        const Outcome again = takeOpenbox(rc, rc);
        QVERIFY(again.error.isEmpty());
        QByteArray edited = read(rc);
        edited.replace("W-e", "W-f");
        write(rc, edited);
        QCOMPARE(giveBackOpenbox(again.record), QString());
        const QByteArray restored = read(rc);
        QVERIFY(restored.contains("W-f"));
        QVERIFY(restored.contains("<keybind key=\"A-Tab\">\n      <action name=\"NextWindow\">"));
        QVERIFY(restored.contains("<keybind key=\"A-S-Tab\">"));

        // Nothing to take, or no XML: said, nothing written.
        write(rc, "<openbox_config><keyboard/></openbox_config>");
        // A keyboard with no Alt+Tab keybind yields an error mentioning nothing.
        QVERIFY(takeOpenbox(rc, rc).error.contains(QLatin1String("nothing")));
        write(rc, "<openbox_config><keyboard>");
        // Unclosed XML is refused with an error mentioning XML, and the file stays byte for byte
        // as it was.
        QVERIFY(takeOpenbox(rc, rc).error.contains(QLatin1String("XML")));
        QCOMPARE(read(rc), QByteArray("<openbox_config><keyboard>"));
    }

    /// The system's configuration: the user's own copy is written, which openbox prefers, and
    /// the system's stays as it is; giving back removes the copy.
    void openboxWritesTheUsersOwnCopy() {
        // Reads the installed system configuration, so this test needs openbox's default rc.xml
        // holding an A-Tab keybind.
        const QString system = QStringLiteral("/etc/xdg/openbox/rc.xml");
        const QByteArray text = read(system);
        QVERIFY(text.contains("<keybind key=\"A-Tab\">"));
        QTemporaryDir dir;
        const QString user = dir.filePath(QStringLiteral("config/openbox/rc.xml"));
        // The user's path lies in folders that do not exist yet, so taking must create them.
        const Outcome taken = takeOpenbox(system, user);
        QVERIFY2(taken.error.isEmpty(), qPrintable(taken.error));
        QVERIFY(!read(user).contains("<keybind key=\"A-Tab\">"));
        // Other keybinds carry over: the copy holds W-e exactly when the system file does.
        QVERIFY(read(user).contains("<keybind key=\"W-e\">") ==
                text.contains("<keybind key=\"W-e\">"));
        // No backup, since the user's copy did not exist before; giving back simply deletes it.
        QVERIFY(!QFile::exists(user + QStringLiteral(".kaleidra-backup")));
        QCOMPARE(read(system), text);
        QCOMPARE(giveBackOpenbox(taken.record), QString());
        QVERIFY(!QFile::exists(user));
    }
};

QTEST_GUILESS_MAIN(TestDesktopKeys)
#include "tst_desktopkeys.moc"
