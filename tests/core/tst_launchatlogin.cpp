#include "login/LaunchAtLoginManager.h"
#include "platform/fake/FakePlatform.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace kaleidra;
using namespace kaleidra::platform;
using kaleidra::platform::fake::FakePlatform;

namespace {
const QString kKey = QString::fromLatin1(LaunchAtLoginManager::kDefaultsKey);

struct Login {
    FakePlatform fake;
    QTemporaryDir home;
    QString agents = home.path() + QStringLiteral("/Library/LaunchAgents");
    QStringList log;
    bool installedCopy = false;
    std::unique_ptr<LaunchAtLoginManager> manager;

    Login() {
        fake.setLaunchAgentsFolder(agents);
        fake.setApplicationPath(QStringLiteral("/Applications/Kaleidra.app"));
    }
    LaunchAtLoginManager& start() {
        manager = std::make_unique<LaunchAtLoginManager>(
            fake.platform(), [this](const QString& l) { log << l; },
            [this](const QString& path) {
                return installedCopy && path == QLatin1String("/Applications/Kaleidra.app");
            });
        return *manager;
    }
    QString agentFile() const { return agents + QStringLiteral("/com.kaleidra.launcher.plist"); }
    QString agentText() const {
        QFile f(agentFile());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
};
} // namespace

class TestLaunchAtLogin : public QObject {
    Q_OBJECT

private slots:
    void firstLaunchTurnsItOn() {
        Login l;
        auto& m = l.start();
        QVERIFY(m.isEnabled());
        QCOMPARE(l.fake.storedValue(kKey), QVariant(true));
        QCOMPARE(l.fake.loginItemLog(), QStringList({"register"}));
        QCOMPARE(l.log,
                 QStringList({"[LaunchAtLogin] Registered via SMAppService.mainApp successfully.",
                              "[LaunchAtLogin] Plist installed at " + l.agentFile()}));
        QVERIFY(QFile::exists(l.agentFile()));
    }

    void aCopyOutsideTheInstallLocationStaysOffAtFirstLaunch() {
        // A developer's build must not start at every login; nothing is stored, so that the
        // installed copy's own first launch still turns it on.
        Login l;
        l.fake.setApplicationPath(QStringLiteral("/home/dev/kaleidra/build/src/app/kaleidra"));
        QVERIFY(!l.start().isEnabled());
        QVERIFY(!l.fake.storedValue(kKey).has_value());
        QVERIFY(l.fake.loginItemLog().isEmpty());
        QVERIFY(l.log.isEmpty());
        l.fake.setApplicationPath(QStringLiteral("/Applications/Kaleidra.app"));
        QVERIFY(l.start().isEnabled());
        QCOMPARE(l.fake.loginItemLog(), QStringList({"register"}));
    }

    void storedOffTouchesNothing() {
        Login l;
        l.fake.setStoredValue(kKey, false);
        l.fake.setLoginItemStatus(LoginItemStatus::Enabled);
        auto& m = l.start();
        QVERIFY(!m.isEnabled());
        QVERIFY(l.fake.loginItemLog().isEmpty());
        QVERIFY(l.log.isEmpty());
    }

    void theFourPaths_data() {
        QTest::addColumn<bool>("registered");
        QTest::addColumn<bool>("enable");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QString>("firstLine");
        QTest::newRow("on, registered: file only")
            << true << true << QStringList() << "Plist installed";
        QTest::newRow("on, not registered") << false << true << QStringList{"register"}
                                            << "Registered via SMAppService.mainApp successfully.";
        QTest::newRow("off, registered") << true << false << QStringList{"unregister"}
                                         << "Unregistered via SMAppService.mainApp.";
        QTest::newRow("off, not registered: removal only")
            << false << false << QStringList() << "Plist removed from";
    }

    void theFourPaths() {
        QFETCH(bool, registered);
        QFETCH(bool, enable);
        QFETCH(QStringList, calls);
        QFETCH(QString, firstLine);
        Login l;
        l.fake.setStoredValue(kKey, false);
        auto& m = l.start();
        l.fake.setLoginItemStatus(registered ? LoginItemStatus::Enabled
                                             : LoginItemStatus::NotRegistered);
        m.setEnabled(enable);
        QCOMPARE(l.fake.storedValue(kKey), QVariant(enable));
        QCOMPARE(l.fake.loginItemLog(), calls);
        QVERIFY2(l.log.first().startsWith("[LaunchAtLogin] " + firstLine),
                 qPrintable(l.log.first()));
        QCOMPARE(QFile::exists(l.agentFile()), enable);
    }

    void serviceFailureStillAppliesTheFile() {
        Login l;
        l.fake.setLoginItemError(QStringLiteral("Operation not permitted"));
        l.start();
        QCOMPARE(l.log.first(),
                 QStringLiteral("[LaunchAtLogin] SMAppService note: Operation not permitted"));
        QVERIFY(QFile::exists(l.agentFile()));
        l.manager->setEnabled(false);
        QVERIFY(!QFile::exists(l.agentFile()));
    }

    void agentFileText() {
        Login l;
        l.start();
        const QStringList lines = l.agentText().split('\n');
        QCOMPARE(lines.size(), 20);
        QCOMPARE(lines[0], QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
        QCOMPARE(lines[1], QStringLiteral("<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                                          "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">"));
        QCOMPARE(lines[2], QStringLiteral("<plist version=\"1.0\">"));
        QCOMPARE(lines[3], QStringLiteral("<dict>"));
        QCOMPARE(lines[4], QStringLiteral("    <key>Label</key>"));
        QCOMPARE(lines[5], QStringLiteral("    <string>com.kaleidra.launcher</string>"));
        QCOMPARE(lines[8], QStringLiteral("        <string>/usr/bin/open</string>"));
        QCOMPARE(lines[10], "        <string>" + l.fake.currentApplicationPath() + "</string>");
        QCOMPARE(lines[12], QStringLiteral("        <string>--background</string>"));
        QCOMPARE(lines[15], QStringLiteral("    <true/>"));
        QCOMPARE(lines[17], QStringLiteral("    <string>Interactive</string>"));
        QCOMPARE(lines[19], QStringLiteral("</plist>")); // and no line feed after it
        QVERIFY(!l.agentText().endsWith('\n'));
    }

    void installedCopyIsPreferredAndPathsAreEscaped() {
        Login l;
        l.installedCopy = true;
        l.start();
        QVERIFY(l.agentText().contains("<string>/Applications/Kaleidra.app</string>"));
        QCOMPARE(LaunchAtLoginManager::agentFileText("/opt/A&B <\"x\">/k").split('\n')[10],
                 QStringLiteral("        <string>/opt/A&amp;B &lt;&quot;x&quot;&gt;/k</string>"));
    }

    void unwritableFolderIsALogLineNotACrash() {
        Login l;
        // A file where the folder should be.
        QVERIFY(QDir().mkpath(l.home.path() + "/Library"));
        QFile blocker(l.agents);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        l.start();
        QVERIFY(l.log.last().startsWith("[LaunchAtLogin] Error creating launch agent: "));
        // A platform without launch agents (Linux): the login service is all; no agent
        // line, no error.
        Login none;
        none.fake.setLaunchAgentsFolder(std::nullopt);
        none.start();
        QCOMPARE(
            none.log,
            QStringList({"[LaunchAtLogin] Registered via SMAppService.mainApp successfully."}));
    }
};

QTEST_GUILESS_MAIN(TestLaunchAtLogin)
#include "tst_launchatlogin.moc"
