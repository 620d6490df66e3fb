/*
 * Checks that QtSounds refuses an unknown sound name, loads the named sounds, and plays, stops,
 * replays and sounds a system click without failing or blocking.
 */
#include "platform/qt/QtSounds.h"

#include <QElapsedTimer>
#include <QtTest>

using namespace kaleidra::platform;

class TestQtSounds : public QObject {
    Q_OBJECT

private slots:
    void assetsLoadAndPlayWithoutAnAudioDevice() {
        QtSounds sounds;
        QVERIFY(!sounds.loadSound(QStringLiteral("no-such-sound"), 0.5));
        for (const char* name : {"tink", "pop"}) {
            auto sound = sounds.loadSound(QString::fromLatin1(name), 0.4);
            QVERIFY2(sound, name);
            // This machine may have no audio device: playing must neither fail nor block.
            sound->play();
            // stop runs only when playback actually started, which may not happen without a
            // device.
            if (sound->isPlaying())
                sound->stop();
            sound->play();
        }
        sounds.playSystemSound(SystemSound::Click);
        // Lets the event loop run for 50 ms so queued playback work happens before the sounds go
        // out of scope.
        QTest::qWait(50);
    }
};

QTEST_MAIN(TestQtSounds)
#include "tst_qtsounds.moc"
