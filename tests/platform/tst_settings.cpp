/*
 * Exercises SettingsUserDefaults against a real file in a temporary folder: ordinary reads and
 * writes, keys stored under their earlier names, files it must not open, writes that fail, and a
 * leftover lock file. Each test builds the file it needs at path(), and cleanup() clears that name
 * after every test so the next one starts empty. The failing-write cases need root to mount a
 * small tmpfs and skip otherwise. One case wires the settings into LaunchAtLoginManager through a
 * FakePlatform, to check that unreadable settings leave the login item unregistered.
 */
#include "login/LaunchAtLoginManager.h"
#include "platform/fake/FakePlatform.h"
#include "platform/qt/SettingsUserDefaults.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>
#include <unistd.h>

using namespace kaleidra;
using namespace kaleidra::platform;

/// The settings file as users leave it: sometimes not a file, too large, or locked by a
/// machine that is gone. Kaleidra starts anyway, on the defaults, and overwrites nothing.
class TestSettings : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    // Every test shares this one name inside the temporary folder, so cleanup must remove whatever
    // kind of entry a test left there.
    QString path() const { return dir_.filePath(QStringLiteral("Kaleidra.conf")); }

    // Returns an empty array when the file cannot be opened, which a contains() check then reports
    // as missing text.
    static QByteArray contents(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private slots:
    // Runs after each test function and data row; it removes a plain file or FIFO, a folder and
    // the lock file, since unusableFiles leaves a FIFO or a folder at the path.
    void cleanup() {
        QFile::remove(path());
        QDir(path()).removeRecursively();
        QFile::remove(path() + QStringLiteral(".lock"));
    }

    void anOrdinaryFileIsReadAndWritten() {
        {
            QFile f(path());
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("[General]\nmode=Recent\nflag=false\n");
        }
        SettingsUserDefaults defaults(path());
        QVERIFY(defaults.wasRead());
        QCOMPARE(defaults.string("mode"), QStringLiteral("Recent"));
        QCOMPARE(defaults.boolean("flag"), false);
        defaults.setString("mode", "All");
        // The write is on disk at once: the file is read while defaults is still alive, with no
        // explicit sync.
        QVERIFY(contents(path()).contains("mode=All"));
        // A file that does not exist yet is a store too: the first start makes it.
        QFile::remove(path());
        SettingsUserDefaults fresh(path());
        QVERIFY(fresh.wasRead());
    }

    void keysUnderTheirEarlierNamesAreRead() {
        {
            QFile f(path());
            QVERIFY(f.open(QIODevice::WriteOnly));
            // Earlier names sit at top level with a Kaleidra_ prefix, and a group maps to a key
            // prefix: Chromium in [Kaleidra_DevToolsPort] is read as
            // com.kaleidra.devtools_port/Chromium.
            f.write("[General]\nKaleidra_NeonTheme=Solar Gold\nKaleidra_LaunchAtLogin=true\n"
                    "Kaleidra_DefaultStyle=Deck Fan\n\n"
                    "[Kaleidra_DevToolsPort]\nChromium=9222\n");
        }
        SettingsUserDefaults defaults(path());
        QCOMPARE(defaults.string("com.kaleidra.neon_theme"), QStringLiteral("Solar Gold"));
        QCOMPARE(defaults.boolean("com.kaleidra.launch_at_login"), true);
        QVERIFY(defaults.contains("com.kaleidra.default_style"));
        QCOMPARE(defaults.string("com.kaleidra.devtools_port/Chromium"), QStringLiteral("9222"));
        // A key with neither spelling in the file is reported absent.
        QVERIFY(!defaults.contains("com.kaleidra.sound_effect"));
        // Written, a key drops its earlier name; the others keep theirs until they are.
        defaults.setString("com.kaleidra.neon_theme", "Neon Cyan");
        const QByteArray text = contents(path());
        // The file text is printed on failure so the mix of old and new names can be seen.
        QVERIFY2(text.contains("com.kaleidra.neon_theme=Neon Cyan") &&
                     !text.contains("Kaleidra_NeonTheme") &&
                     text.contains("Kaleidra_DefaultStyle=Deck Fan"),
                 text.constData());
        // A fresh reader sees the new name and the still-unmigrated earlier one side by side.
        SettingsUserDefaults again(path());
        QCOMPARE(again.string("com.kaleidra.neon_theme"), QStringLiteral("Neon Cyan"));
        QCOMPARE(again.string("com.kaleidra.default_style"), QStringLiteral("Deck Fan"));
    }

    void unusableFiles_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("a FIFO (reading it would block for good)") << "fifo";
        QTest::newRow("a folder") << "folder";
        QTest::newRow("larger than any settings file") << "huge";
    }

    void unusableFiles() {
        QFETCH(QString, kind);
        QByteArray before;
        if (kind == "fifo") {
            QCOMPARE(::mkfifo(QFile::encodeName(path()).constData(), 0600), 0);
        } else if (kind == "folder") {
            QVERIFY(QDir().mkpath(path()));
        } else {
            QFile f(path());
            QVERIFY(f.open(QIODevice::WriteOnly));
            // 2 << 20 is 2 MiB of '#' after a valid header, so size alone makes the file unusable;
            // before keeps the exact bytes to prove nothing rewrote them.
            before = "[General]\nflag=false\n" + QByteArray(2 << 20, '#');
            f.write(before);
        }
        // The static check must report a reason for each kind before any object is made.
        QVERIFY(SettingsUserDefaults::unusableBecause(path()));
        SettingsUserDefaults defaults(path());
        QVERIFY(!defaults.wasRead());
        QVERIFY(!defaults.contains("flag"));
        // Values live in memory for this run; the file stays as the user left it.
        defaults.setString("mode", "All");
        QCOMPARE(defaults.string("mode"), QStringLiteral("All"));
        if (kind == "huge")
            QCOMPARE(contents(path()), before);
        // The store leaves no lock file beside a path it does not use.
        QVERIFY(!QFileInfo::exists(path() + QStringLiteral(".lock")));
    }

    void aWriteThatFailsIsSaidAndNothingIsLost_data() {
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<QString>("says");
        QTest::newRow("a read-only folder") << true << "Read-only file system";
        QTest::newRow("a full disk") << false << "No space left on device";
    }

    void aWriteThatFailsIsSaidAndNothingIsLost() {
        // The settings folder on a small file system of its own: made read-only, or filled.
        QFETCH(bool, readOnly);
        QFETCH(QString, says);
        QTemporaryDir mount;
        const QByteArray at = QFile::encodeName(mount.path());
        // Skips unless running as root and the mount succeeds; the 64 KiB size lets the filler
        // loop reach a full disk quickly.
        if (::geteuid() != 0 ||
            QProcess::execute(QStringLiteral("mount"),
                              {"-t", "tmpfs", "-o", "size=64k", "tmpfs", mount.path()}) != 0)
            QSKIP("needs a file system of its own (mount, as root)");
        // Unmounts on every way out of the test from here on, including the early return for the
        // read-only row and failed checks.
        auto unmount =
            qScopeGuard([&] { QProcess::execute(QStringLiteral("umount"), {mount.path()}); });
        const QString file = mount.path() + QStringLiteral("/Kaleidra.conf");
        const QByteArray before = "[General]\ntheme=Crazy Pulse\nflag=true\n";
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(before);
        }
        const QString filler = mount.path() + QStringLiteral("/filler");
        if (readOnly) {
            // Remounted read-only only after the file is written, so it can still be read while
            // any write fails.
            QCOMPARE(QProcess::execute(QStringLiteral("mount"), {"-o", "remount,ro", mount.path()}),
                     0);
        } else {
            QFile f(filler);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // Writes 4 KiB blocks until a write or flush fails, leaving no free space; all the
            // work is in the loop condition.
            while (f.write(QByteArray(4096, 'x')) > 0 && f.flush()) {
            }
        }
        SettingsUserDefaults defaults(file);
        QVERIFY(defaults.wasRead());
        QStringList problems;
        // The callback is set before the first write so every failure message is collected.
        defaults.onSaveFailed([&](const QString& problem) { problems << problem; });
        defaults.setString("theme", "Sunset Gold");
        defaults.setBoolean("flag", false);
        // Each failure is said, naming the file and why; the values chosen stay in use.
        QCOMPARE(problems.size(), 2);
        QVERIFY2(problems.front().contains(file) && problems.front().contains(says),
                 qPrintable(problems.front()));
        QCOMPARE(defaults.string("theme"), QStringLiteral("Sunset Gold"));
        QCOMPARE(defaults.boolean("flag"), false);
        // The original bytes are still on disk, so a failed save did not truncate or rewrite the
        // file.
        QCOMPARE(contents(file), before);
        if (readOnly)
            return;
        // Room again: the next write saves every value still unsaved.
        QVERIFY(QFile::remove(filler));
        defaults.setString("mode", "All");
        // No new problem is reported once there is room; on failure every message is shown, joined
        // by |.
        QVERIFY2(problems.size() == 2, qPrintable(problems.join('|')));
        const QByteArray after = contents(file);
        QVERIFY2(after.contains("theme=Sunset Gold") && after.contains("flag=false") &&
                     after.contains("mode=All"),
                 after.constData());
    }

    void unreadableSettingsRegisterNoLoginItem() {
        // The user's "launch at login: off" is in a file that cannot be read: the default
        // "on" must not put an autostart entry in place.
        QCOMPARE(::mkfifo(QFile::encodeName(path()).constData(), 0600), 0);
        fake::FakePlatform fake;
        SettingsUserDefaults defaults(path());
        Platform platform = fake.platform();
        // Only the defaults are swapped into the fake platform, so the manager reads
        // launch-at-login from the unusable store.
        platform.defaults = &defaults;
        LaunchAtLoginManager manager(platform, [](const QString&) {});
        // Constructing the manager is enough to check: the fake's login item stays NotRegistered.
        QCOMPARE(fake.status(), LoginItemStatus::NotRegistered);
    }

    void aStaleLockFromAnotherMachineIsCleared() {
        {
            QFile f(path());
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("[General]\nflag=true\n");
            QFile lock(path() + QStringLiteral(".lock"));
            QVERIFY(lock.open(QIODevice::WriteOnly));
            // The lock's contents name a machine other than this one; opening the settings removes
            // the lock and still reads the file.
            lock.write("4242\nkaleidra\nsome-other-machine.example\n");
        }
        SettingsUserDefaults defaults(path());
        QVERIFY(defaults.wasRead());
        QVERIFY(!QFileInfo::exists(path() + QStringLiteral(".lock")));
        defaults.setBoolean("flag", false);
        QCOMPARE(defaults.boolean("flag"), false);
    }
};

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
