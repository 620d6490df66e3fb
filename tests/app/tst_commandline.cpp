/*
 * Runs the built program as a child process and checks its exit code, standard output and standard
 * error for command-line use and for sessions it refuses. Each slot calls run(), which removes the
 * display and session variables from the test's own environment, lays the slot's variables over it
 * and passes both to runProgram. The data-driven slots pair arguments or environment variables
 * with a fragment of the expected message. No slot shares state with another.
 */
#include "../RunProgram.h"

#include <QTemporaryDir>
#include <QtTest>

using kaleidra::test::Run;

// The program's command line and its refusal of sessions it cannot serve, as a user meets
// them: the built program, run without a display.
namespace {
// Removes the four variables that name a display or session, so the outcome does not depend on the
// desktop running the tests. The variables in env are then inserted, so a slot sets exactly the
// session it means to test.
Run run(const QStringList& arguments, const QMap<QString, QString>& env = {}) {
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE"})
        e.remove(QString::fromLatin1(name));
    // These insertions come after the removals, so a variable given in env is kept even when it is
    // one of the four removed.
    for (auto it = env.begin(); it != env.end(); ++it)
        e.insert(it.key(), it.value());
    // The fourth argument, 20000, is the limit passed to runProgram.
    return kaleidra::test::runProgram(QStringLiteral(KALEIDRA_APP), arguments, e, 20000);
}
} // namespace

class TestCommandLine : public QObject {
    Q_OBJECT

private slots:
    void versionAndHelp() {
        const Run version = run({"--version"});
        QCOMPARE(version.code, 0);
        // The version output is compared whole, trailing newline included, so any extra output
        // fails the check.
        QCOMPARE(version.out, QStringLiteral("kaleidra " KALEIDRA_VERSION "\n"));
        const Run help = run({"--help"});
        QCOMPARE(help.code, 0);
        // Each option is matched as a substring, so the help must spell the value placeholders
        // exactly as listed, for example "--arrangement <name>".
        for (const char* option :
             {"--demo", "--arrangement <name>", "--screenshots <folder>", "--version", "--help",
              "--show", "--next", "--previous", "--commit", "--dismiss"})
            QVERIFY2(help.out.contains(QLatin1String(option)), option);
        QVERIFY(help.out.contains(QStringLiteral("Escape")));
    }

    void mistakesAreNamed_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("says");
        // The fragment is a substring of standard error, so this row fixes only the start of the
        // list of arrangement names.
        QTest::newRow("unknown arrangement")
            << QStringList{"--arrangement", "Spiral"}
            << "there is no arrangement \"Spiral\"; the arrangements are: Vortex 3D, ";
        // A lower-case spelling must be refused like an unknown name.
        QTest::newRow("case matters")
            << QStringList{"--arrangement", "vortex 3d"} << "there is no arrangement \"vortex 3d\"";
        QTest::newRow("unknown option") << QStringList{"--fast"} << "Unknown option 'fast'";
        QTest::newRow("missing value")
            << QStringList{"--arrangement"} << "Missing value after '--arrangement'";
        QTest::newRow("two commands") << QStringList{"--next", "--commit"}
                                      << "give one of --show, --next, --previous, --commit";
    }

    void mistakesAreNamed() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, says);
        const Run r = run(arguments);
        // Each mistake ends with code 2 and leaves standard output empty, which keeps it apart
        // from the code 1 of the refusals below.
        QCOMPARE(r.code, 2);
        QVERIFY2(r.err.contains(says), qPrintable(r.err));
        QVERIFY(r.out.isEmpty());
    }

    void aCommandWithoutARunningKaleidraSaysSo() {
        // On a display where no Kaleidra runs (none here at all): the command is not lost
        // silently, and nothing starts.
        const Run r = run({"--next"}, {{"DISPLAY", ":97"}});
        // The arguments are valid here, so the code is 1 rather than 2, and the message repeats
        // the display named in DISPLAY.
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains("no Kaleidra runs on this display (:97)"), qPrintable(r.err));
    }

    void sessionsItCannotServeAreRefused_data() {
        QTest::addColumn<QStringList>("environment");
        QTest::addColumn<QString>("says");
        // Each row flattens its variables into name, value pairs. The "no display at all" row is
        // empty, because run() has removed every display variable.
        QTest::newRow("Wayland platform, no compositor")
            << QStringList{"QT_QPA_PLATFORM", "wayland"} << "(QT_QPA_PLATFORM is \"wayland\".)";
        QTest::newRow("Wayland session without X")
            << QStringList{"WAYLAND_DISPLAY", "wayland-0", "XDG_SESSION_TYPE", "wayland"}
            << "Choose an X11 session";
        QTest::newRow("Wayland session with Xwayland")
            << QStringList{"WAYLAND_DISPLAY", "wayland-0", "DISPLAY", ":0"}
            << "Choose an X11 session";
        QTest::newRow("sway that does not answer")
            << QStringList{"WAYLAND_DISPLAY", "wayland-0", "SWAYSOCK", "/nonexistent/sway.sock"}
            << "sway does not answer on its socket /nonexistent/sway.sock (SWAYSOCK).";
        QTest::newRow("no display at all") << QStringList{} << "DISPLAY is not set.";
        QTest::newRow("a display that does not answer")
            << QStringList{"DISPLAY", ":4711"} << "The X display :4711 does not answer.";
    }

    void sessionsItCannotServeAreRefused() {
        QFETCH(QStringList, environment);
        QFETCH(QString, says);
        QMap<QString, QString> env;
        // The list is read two entries at a time; a trailing name without a value would be
        // skipped.
        for (int i = 0; i + 1 < environment.size(); i += 2)
            env.insert(environment[i], environment[i + 1]);
        // Each row gets a fresh configuration folder, so the final autostart check sees only what
        // this run wrote.
        QTemporaryDir home;
        env.insert("XDG_CONFIG_HOME", home.path());
        // Without arguments the program tries to serve the session and must refuse it.
        const Run r = run({}, env);
        QCOMPARE(r.code, 1);
        // One line, that says why.
        QVERIFY2(r.err.startsWith(QStringLiteral("kaleidra: ")) && r.err.count('\n') == 1,
                 qPrintable(r.err));
        QVERIFY2(r.err.contains(says), qPrintable(r.err));
        QCOMPARE(r.err.count('\n'), 1);                      // one line
        QVERIFY(!QFile::exists(home.path() + "/autostart")); // and nothing done
    }

    void theDemoDesktopRunsOnlyWhenAskedFor() {
        QTemporaryDir home;
        // The runtime folder is pointed at the temporary folder as well, and the run must end with
        // code 0.
        const Run r = run({"--demo", "--once"},
                          {{"XDG_CONFIG_HOME", home.path()}, {"XDG_RUNTIME_DIR", home.path()}});
        QCOMPARE(r.code, 0);
        QVERIFY2(r.out.contains(QStringLiteral("on a made-up desktop (--demo)")),
                 qPrintable(r.out));
        QVERIFY(r.out.contains(QStringLiteral("Release notes — Browser")));
    }
};

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
