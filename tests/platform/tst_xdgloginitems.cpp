#include "platform/qt/QtSounds.h"
#include "platform/x11/XdgLoginItems.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace kaleidra::platform;
using kaleidra::platform::x11::XdgLoginItems;

class TestXdgLoginItems : public QObject {
    Q_OBJECT

private slots:
    void autostartEntryWrittenAndRemoved() {
        QTemporaryDir home;
        const QString autostart = home.path() + "/config/autostart";
        XdgLoginItems items("/opt/Kaleidra \"x\"/kaleidra", autostart, home.path() + "/agents");
        QCOMPARE(items.status(), LoginItemStatus::NotRegistered);
        QCOMPARE(items.registerMainApp(), std::nullopt);
        QCOMPARE(items.status(), LoginItemStatus::Enabled);
        QFile entry(autostart + "/kaleidra.desktop");
        QVERIFY(entry.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(entry.readAll());
        QVERIFY(text.startsWith("[Desktop Entry]\nType=Application\nName=Kaleidra\n"));
        // The path is quoted for the Exec key, never run through a shell unquoted.
        QVERIFY(text.contains("Exec=\"/opt/Kaleidra \\\\\"x\\\\\"/kaleidra\" --background\n"));
        entry.close();
        QCOMPARE(items.unregisterMainApp(), std::nullopt);
        QCOMPARE(items.status(), LoginItemStatus::NotRegistered);
        QCOMPARE(items.unregisterMainApp(), std::nullopt); // nothing there: fine
        QCOMPARE(items.launchAgentsFolder(), home.path() + "/agents");
    }

    void unwritableAutostartFolderIsAnError() {
        QTemporaryDir home;
        QFile blocker(home.path() + "/autostart");
        QVERIFY(blocker.open(QIODevice::WriteOnly)); // a file where the folder should be
        blocker.close();
        XdgLoginItems items("/usr/bin/kaleidra", home.path() + "/autostart");
        QVERIFY(items.registerMainApp().has_value());
        QCOMPARE(items.status(), LoginItemStatus::NotRegistered);
    }

    void systemSoundsComeFromTheSoundTheme() {
        // Debian's sound-theme-freedesktop is installed by ./dev.
        QVERIFY(QtSounds::systemSoundFile(1104).endsWith("/audio-volume-change.oga"));
        QVERIFY(QtSounds::systemSoundFile(1105).endsWith("/message.oga"));
        QVERIFY(QtSounds::systemSoundFile(4242).isEmpty());
    }
};

QTEST_MAIN(TestXdgLoginItems)
#include "tst_xdgloginitems.moc"
