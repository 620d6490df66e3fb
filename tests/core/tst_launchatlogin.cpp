/*
 * Tests the launch-at-login manager against a fake platform. Each test sets up a Login fixture by
 * adjusting the fake's stored value, application path, login-item status or error. It then calls
 * start() to build the manager and checks four things: isEnabled, the stored defaults value, the
 * fake's registration status, and the lines passed to the log callback. Whatever the manager
 * should see when it is built must be set on the fake before start(). State changed afterwards is
 * only acted on through setEnabled.
 */
#include "login/LaunchAtLoginManager.h"
#include "platform/fake/FakePlatform.h"

#include <QtTest>

using namespace kaleidra;
using namespace kaleidra::platform;
using kaleidra::platform::fake::FakePlatform;

namespace {
// The defaults key under which the manager keeps its on/off choice; tests preset it and read it
// back through the fake.
const QString kKey = QString::fromLatin1(LaunchAtLoginManager::kDefaultsKey);
// The fixture's default application path, so that a plain first launch counts as the installed
// copy.
const QString kInstalled = Vocabulary::x11().installedApplication;

// The log lambda captures this, so a Login has to stay where it was built for as long as its
// manager exists.
struct Login {
    FakePlatform fake;
    QStringList log;
    std::unique_ptr<LaunchAtLoginManager> manager;

    Login() { fake.setApplicationPath(kInstalled); }
    // Each call builds a fresh manager and replaces the previous one. A test can therefore change
    // the fake and start again, reading the fake's current state.
    LaunchAtLoginManager& start() {
        manager = std::make_unique<LaunchAtLoginManager>(fake.platform(),
                                                         [this](const QString& l) { log << l; });
        return *manager;
    }
    // Only the Enabled status counts as registered; NotRegistered and any other status read as
    // false.
    bool registered() { return fake.status() == LoginItemStatus::Enabled; }
};
} // namespace

class TestLaunchAtLogin : public QObject {
    Q_OBJECT

private slots:
    // Installed path with nothing stored: the manager turns itself on, stores true, registers, and
    // logs exactly one success line.
    void firstLaunchTurnsItOn() {
        Login l;
        auto& m = l.start();
        QVERIFY(m.isEnabled());
        QCOMPARE(l.fake.storedValue(kKey), QVariant(true));
        QVERIFY(l.registered());
        QCOMPARE(l.log,
                 QStringList({"[LaunchAtLogin] Registered the autostart entry successfully."}));
    }

    void aCopyOutsideTheInstallLocationStaysOffAtFirstLaunch() {
        // A developer's build must not start at every login; nothing is stored, so that the
        // installed copy's own first launch still turns it on.
        Login l;
        l.fake.setApplicationPath(QStringLiteral("/home/dev/kaleidra/build/src/app/kaleidra"));
        QVERIFY(!l.start().isEnabled());
        QVERIFY(!l.fake.storedValue(kKey).has_value());
        QVERIFY(!l.registered());
        QVERIFY(l.log.isEmpty());
        // The second start behaves as a first launch, which shows the development copy left the
        // key unstored.
        l.fake.setApplicationPath(kInstalled);
        QVERIFY(l.start().isEnabled());
        QVERIFY(l.registered());
    }

    // A stored false is respected on start: the existing registration is neither removed nor
    // logged.
    void storedOffTouchesNothing() {
        Login l;
        l.fake.setStoredValue(kKey, false);
        l.fake.setLoginItemStatus(LoginItemStatus::Enabled);
        auto& m = l.start();
        QVERIFY(!m.isEnabled());
        QVERIFY(l.registered()); // left as the user had it
        QVERIFY(l.log.isEmpty());
    }

    // Each row gives the registration before the call, the requested state, and the expected log.
    // A line is logged only when the registration actually has to change.
    void theFourPaths_data() {
        QTest::addColumn<bool>("registered");
        QTest::addColumn<bool>("enable");
        QTest::addColumn<QStringList>("log");
        QTest::newRow("on, registered") << true << true << QStringList();
        QTest::newRow("on, not registered")
            << false << true
            << QStringList{"[LaunchAtLogin] Registered the autostart entry successfully."};
        QTest::newRow("off, registered")
            << true << false << QStringList{"[LaunchAtLogin] Removed the autostart entry."};
        QTest::newRow("off, not registered") << false << false << QStringList();
    }

    void theFourPaths() {
        QFETCH(bool, registered);
        QFETCH(bool, enable);
        Login l;
        // The stored false keeps start() from registering anything, so only setEnabled acts. The
        // status is set after start, so setEnabled is what sees it.
        l.fake.setStoredValue(kKey, false);
        auto& m = l.start();
        l.fake.setLoginItemStatus(registered ? LoginItemStatus::Enabled
                                             : LoginItemStatus::NotRegistered);
        m.setEnabled(enable);
        QCOMPARE(l.fake.storedValue(kKey), QVariant(enable));
        QCOMPARE(l.registered(), enable);
        QTEST(l.log, "log");
        QVERIFY(m.problem().isEmpty());
    }

    // With the fake's login-item error set, the first launch's registration fails. The reason is
    // logged as a note, and problem() wraps it in a user-facing sentence.
    void aServiceFailureIsTheProblemShown() {
        Login l;
        l.fake.setLoginItemError(QStringLiteral("the autostart folder is read-only"));
        auto& m = l.start();
        QCOMPARE(l.log, QStringList(
                            {"[LaunchAtLogin] Autostart note: the autostart folder is read-only"}));
        QVERIFY(!l.registered());
        QCOMPARE(m.problem(), QStringLiteral("Launch at login could not be saved: the autostart "
                                             "folder is read-only."));
        // Once the error is cleared, enabling again succeeds and empties problem(), so a problem
        // does not outlive a later success.
        l.fake.setLoginItemError(std::nullopt);
        m.setEnabled(true);
        QVERIFY(l.registered());
        QVERIFY(m.problem().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestLaunchAtLogin)
#include "tst_launchatlogin.moc"
