#include "login/LaunchAtLoginManager.h"
#include "platform/fake/FakePlatform.h"
#include "platform/qt/SettingsUserDefaults.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>

using namespace kaleidra;
using namespace kaleidra::platform;

/// The settings file as users leave it: sometimes not a file, too large, or locked by a
/// machine that is gone. Kaleidra starts anyway, on the defaults, and overwrites nothing.
class TestSettings : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    QString path() const { return dir_.filePath(QStringLiteral("Kaleidra.conf")); }

    static QByteArray contents(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private slots:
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
        QVERIFY(contents(path()).contains("mode=All"));
        // A file that does not exist yet is a store too: the first start makes it.
        QFile::remove(path());
        SettingsUserDefaults fresh(path());
        QVERIFY(fresh.wasRead());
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
            before = "[General]\nflag=false\n" + QByteArray(2 << 20, '#');
            f.write(before);
        }
        QVERIFY(SettingsUserDefaults::unusableBecause(path()));
        SettingsUserDefaults defaults(path());
        QVERIFY(!defaults.wasRead());
        QVERIFY(!defaults.contains("flag"));
        // Values live in memory for this run; the file stays as the user left it.
        defaults.setString("mode", "All");
        QCOMPARE(defaults.string("mode"), QStringLiteral("All"));
        if (kind == "huge")
            QCOMPARE(contents(path()), before);
        QVERIFY(!QFileInfo::exists(path() + QStringLiteral(".lock")));
    }

    void unreadableSettingsRegisterNoLoginItem() {
        // The user's "launch at login: off" is in a file that cannot be read: the default
        // "on" must not put an autostart entry in place.
        QCOMPARE(::mkfifo(QFile::encodeName(path()).constData(), 0600), 0);
        fake::FakePlatform fake;
        SettingsUserDefaults defaults(path());
        Platform platform = fake.platform();
        platform.defaults = &defaults;
        LaunchAtLoginManager manager(platform, [](const QString&) {});
        QVERIFY(fake.loginItemLog().isEmpty());
    }

    void aStaleLockFromAnotherMachineIsCleared() {
        {
            QFile f(path());
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("[General]\nflag=true\n");
            QFile lock(path() + QStringLiteral(".lock"));
            QVERIFY(lock.open(QIODevice::WriteOnly));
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
