/*
 * Installs the build with `cmake --install` into a temporary staging folder, then checks the
 * staged tree under `<stage>/usr` without touching the build or the sources. initTestCase must run
 * first: it starts the test X desktop and sets usr_, which every other slot reads through
 * installed(). The slots check the file list, the browsers' native-messaging manifests and
 * launcher, the desktop entry and metainfo, the installed program's `--version` and `--help`, and
 * finally one Alt+Tab switch driven on the desktop. QtTest runs the slots in declaration order.
 */
#include "../RunProgram.h"
#include "XDesktop.h"

#include <QDirIterator>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>

using kaleidra::test::Run;
using kaleidra::test::runProgram;
using kaleidra::test::XDesktop;

namespace {
constexpr xcb_keysym_t kAlt = 0xffe9, kTab = 0xff09;

} // namespace

/// Kaleidra as a packager installs it: `cmake --install` into a staging folder, then the
/// installed program on its own, away from the build and the sources.
class TestInstalled : public QObject {
    Q_OBJECT

    XDesktop desktop_;
    // Owns the staging folder; the installed tree goes away with the test object.
    QTemporaryDir stage_;
    // Empty until initTestCase succeeds, so installed() yields bare relative paths before then.
    QString usr_;

    // Joins a path relative to the staged /usr, e.g. "bin/kaleidra" becomes
    // "<stage>/usr/bin/kaleidra".
    QString installed(const QString& path) const { return usr_ + QLatin1Char('/') + path; }

private slots:
    void initTestCase() {
        QString error;
        QVERIFY2(desktop_.start(&error), qPrintable(error));
        auto env = QProcessEnvironment::systemEnvironment();
        // DESTDIR stages the files while the prefix stays /usr, so paths written into installed
        // files name /usr rather than the staging folder; the launcher check below depends on
        // this.
        env.insert(QStringLiteral("DESTDIR"), stage_.path());
        const Run install =
            runProgram(QStringLiteral("cmake"),
                       {QStringLiteral("--install"), QStringLiteral(KALEIDRA_BUILD_DIR),
                        QStringLiteral("--prefix"), QStringLiteral("/usr")},
                       env);
        // On failure, cmake's own output is the message.
        QVERIFY2(install.code == 0, qPrintable(install.out + install.err));
        usr_ = stage_.path() + QStringLiteral("/usr");
    }

    void everyFileInItsPlace() {
        for (const char* path :
             {"bin/kaleidra", "share/applications/io.github.kaleidra.Kaleidra.desktop",
              "share/metainfo/io.github.kaleidra.Kaleidra.metainfo.xml",
              "share/icons/hicolor/scalable/apps/kaleidra.svg",
              "share/icons/hicolor/48x48/apps/kaleidra.png",
              "share/icons/hicolor/256x256/apps/kaleidra.png", "share/man/man1/kaleidra.1.gz",
              "share/doc/kaleidra/copyright", "share/doc/kaleidra/changelog.gz"})
            QVERIFY2(QFileInfo::exists(installed(QString::fromLatin1(path))), path);
        QVERIFY(QFileInfo(installed("bin/kaleidra")).isExecutable());
        // An unreadable or wrongly sized icon fails here even though its file exists.
        QCOMPARE(QImage(installed("share/icons/hicolor/48x48/apps/kaleidra.png")).size(),
                 QSize(48, 48));
        // Nothing of the tests or the benchmarks.
        QDirIterator it(usr_, QDir::Files, QDirIterator::Subdirectories);
        // Walks every staged file; any path naming a test, benchmark or test client fails with
        // that path as the message.
        while (it.hasNext()) {
            const QString file = QDir(usr_).relativeFilePath(it.next());
            QVERIFY2(!file.contains(QLatin1String("tst_")) &&
                         !file.contains(QLatin1String("bench")) &&
                         !file.contains(QLatin1String("testclient")),
                     qPrintable(file));
        }
    }

    void browsersFindTheHostAndTheExtension() {
        // The package's manifests, in the system folders of Debian's browsers, name the
        // installed host; nothing goes under /etc/opt (Google Chrome's and Brave's are each
        // user's, written as Kaleidra starts).
        const QString root = stage_.path();
        // Checked against the staging root, not usr_, since /etc sits beside /usr.
        QVERIFY(!QFileInfo::exists(root + QStringLiteral("/etc/opt")));
        for (const char* manifest :
             {"/etc/chromium/native-messaging-hosts", "/usr/lib/mozilla/native-messaging-hosts"}) {
            QFile file(root + QLatin1String(manifest) + "/io.github.kaleidra.kaleidra.json");
            QVERIFY2(file.open(QIODevice::ReadOnly), manifest);
            QJsonParseError error;
            const QJsonObject m = QJsonDocument::fromJson(file.readAll(), &error).object();
            QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString()));
            QCOMPARE(m["name"].toString(), QStringLiteral("io.github.kaleidra.kaleidra"));
            QCOMPARE(m["path"].toString(),
                     QStringLiteral("/usr/libexec/kaleidra/native-messaging-host"));
            QCOMPARE(m["type"].toString(), QStringLiteral("stdio"));
            // Exactly one of the two keys: Chromium manifests list allowed_origins, Firefox ones
            // allowed_extensions.
            QVERIFY(m.contains("allowed_origins") != m.contains("allowed_extensions"));
        }
        const QString host = installed("libexec/kaleidra/native-messaging-host");
        QVERIFY(QFileInfo(host).isExecutable());
        QFile launcher(host);
        QVERIFY(launcher.open(QIODevice::ReadOnly));
        // The host is a script that execs the installed program by its absolute /usr path and
        // forwards all arguments.
        QVERIFY(
            launcher.readAll().contains("exec '/usr/bin/kaleidra' --native-messaging-host \"$@\""));
        for (const char* file : {"manifest.json", "background.js", "kaleidra.xpi"})
            QVERIFY2(QFileInfo(installed("share/kaleidra/browser-extension/") + file).size() > 0,
                     file);
    }

    void theDesktopFilesAreValid() {
        const QString desktopValidate = QStandardPaths::findExecutable("desktop-file-validate");
        const QString appstream = QStandardPaths::findExecutable("appstreamcli");
        // Skips rather than fails on machines without either validator.
        if (desktopValidate.isEmpty() || appstream.isEmpty())
            QSKIP("desktop-file-validate or appstreamcli is not installed (./dev installs them)");
        const Run entry = runProgram(
            desktopValidate, {installed("share/applications/io.github.kaleidra.Kaleidra.desktop")});
        // Any output on stdout fails too, so the entry must pass without warnings.
        QVERIFY2(entry.code == 0 && entry.out.isEmpty(), qPrintable(entry.out + entry.err));
        const Run meta = runProgram(
            appstream, {QStringLiteral("validate"), QStringLiteral("--no-net"),
                        installed("share/metainfo/io.github.kaleidra.Kaleidra.metainfo.xml")});
        QVERIFY2(meta.code == 0, qPrintable(meta.out + meta.err));
    }

    void theInstalledProgramAnswers() {
        const Run version = runProgram(installed("bin/kaleidra"), {QStringLiteral("--version")});
        QCOMPARE(version.code, 0);
        // The whole line must match, with the version compiled into the test.
        QCOMPARE(version.out, QStringLiteral("kaleidra " KALEIDRA_VERSION "\n"));
        const Run help = runProgram(installed("bin/kaleidra"), {QStringLiteral("--help")});
        QCOMPARE(help.code, 0);
        QVERIFY(help.out.contains(QStringLiteral("--arrangement <name>")));
    }

    void theInstalledProgramSwitches() {
        // Run from elsewhere, with the build and the sources out of its way.
        QTemporaryDir home;
        QDir::setCurrent(home.path());
        auto first = desktop_.startClient({"--title", "First"});
        auto second = desktop_.startClient({"--title", "Second"});
        QVERIFY(first && second);
        // Second is the most recent window, so First is the one before it; a single Tab under Alt
        // should land there.
        QVERIFY(desktop_.waitFor([&] { return desktop_.activeWindow() == second->window; }));
        const pid_t app = desktop_.startKaleidra(installed("bin/kaleidra"), home.path());
        QVERIFY(app > 0);
        // A fixed pause for the installed program to start and take Alt+Tab.
        QTest::qWait(500);
        desktop_.key(kAlt, true);
        desktop_.tap(kTab);
        // Alt stays held long enough for the overlay to show before its release picks the window.
        QTest::qWait(400);
        desktop_.key(kAlt, false);
        QVERIFY(desktop_.waitFor([&] { return desktop_.activeWindow() == first->window; }, 10000));
        ::kill(app, SIGTERM);
        QVERIFY(desktop_.waitForExit(app, 10000));
    }
};

// QTest::qExec runs the slots; its exit code is the number of failed tests.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    TestInstalled test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_installed.moc"
