/*
 * Tests SwitcherViewModel and SoundEffectManager against a fake platform. The view model starts on
 * defaults without writing them. It restores a stored theme and sound when the stored text is a
 * name or an exact raw value, and re-stores what it read by name. It writes each choice on
 * assignment and restores the default arrangement on restart. The style, theme, section and sound
 * tables are checked directly. The sound manager loads both sounds when built, and each play is
 * traced through the fake's sound log, including fallbacks when a sound file is missing.
 */
#include "platform/fake/FakePlatform.h"
#include "switcher/SoundEffectManager.h"
#include "switcher/SwitcherViewModel.h"

#include <QSignalSpy>
#include <QtTest>

using namespace kaleidra;
using kaleidra::platform::fake::FakePlatform;

namespace {
// Defaults keys used to preset and read back the stored theme and sound.
const QString kThemeKey = QString::fromLatin1(SwitcherViewModel::kNeonThemeKey);
const QString kSoundKey = QString::fromLatin1(SwitcherViewModel::kSoundEffectKey);
} // namespace

class TestViewModel : public QObject {
    Q_OBJECT

private slots:
    void initialState() {
        FakePlatform fake;
        SwitcherViewModel model(fake.platform());
        QCOMPARE(model.currentStyle(), SwitcherStyle::vortex3D);
        QCOMPARE(model.selectedSection(), KaleidraSection::switcher);
        QCOMPARE(model.searchText(), QString());
        QCOMPARE(model.neonTheme(), NeonColorTheme::crazyPulse);
        QCOMPARE(model.soundEffect(), SwitcherSoundEffect::tink);
        QCOMPARE(model.defaultStyle(), QStringLiteral("Vortex 3D"));
        QCOMPARE(model.shortcutKey(), QStringLiteral("Alt + Tab"));
        QCOMPARE(model.cosmicAngle(), 45.0);
        // Nothing is written for defaults.
        QVERIFY(!fake.storedValue(kThemeKey));
        QVERIFY(!fake.storedValue(kSoundKey));
    }

    void storedChoicesRestore_data() {
        QTest::addColumn<QVariant>("storedTheme");
        QTest::addColumn<QVariant>("storedSound");
        QTest::addColumn<QString>("theme");
        QTest::addColumn<QString>("sound");
        // Each row holds the stored theme, the stored sound, and the raw-value texts the model
        // should show. Identifier names like "sunsetGold" are accepted.
        QTest::newRow("names") << QVariant("sunsetGold") << QVariant("pop") << "Solar Gold"
                               << "Pop (Subtle)";
        // What earlier versions stored: read, and stored again by name.
        QTest::newRow("exact raw values")
            << QVariant("Solar Gold") << QVariant("Pop (Subtle)") << "Solar Gold"
            << "Pop (Subtle)";
        QTest::newRow("other exact values")
            << QVariant("Cosmic Pulse (Animated)") << QVariant("System Haptic Click")
            << "Cosmic Pulse (Animated)"
            << "System Haptic Click";
        // Matching is case-sensitive: a wrong-case name or raw value falls back to the defaults,
        // Cosmic Pulse and Tink.
        QTest::newRow("a name in another case")
            << QVariant("SunsetGold") << QVariant("Pop") << "Cosmic Pulse (Animated)"
            << "Tink (Apple Crisp)";
        QTest::newRow("other case")
            << QVariant("solar gold") << QVariant("pop (subtle)") << "Cosmic Pulse (Animated)"
            << "Tink (Apple Crisp)";
        // Display names are not accepted, so they fall back as well.
        QTest::newRow("display names")
            << QVariant("Cosmic Pulse 🌈") << QVariant("System Click") << "Cosmic Pulse (Animated)"
            << "Tink (Apple Crisp)";
        QTest::newRow("empty") << QVariant("") << QVariant("") << "Cosmic Pulse (Animated)"
                               << "Tink (Apple Crisp)";
        QTest::newRow("not text") << QVariant(3) << QVariant(true) << "Cosmic Pulse (Animated)"
                                  << "Tink (Apple Crisp)";
    }

    void storedChoicesRestore() {
        QFETCH(QVariant, storedTheme);
        QFETCH(QVariant, storedSound);
        QFETCH(QString, theme);
        QFETCH(QString, sound);
        FakePlatform fake;
        fake.setStoredValue(kThemeKey, storedTheme);
        fake.setStoredValue(kSoundKey, storedSound);
        SwitcherViewModel model(fake.platform());
        QCOMPARE(model.neonThemeText(), theme);
        QCOMPARE(model.soundEffectText(), sound);
        // A choice read is stored by its name; what is not read is left as it was.
        const auto theme_ = neonColorThemeFromRawValue(theme);
        const auto sound_ = switcherSoundEffectFromRawValue(sound);
        // A value counts as read if it equals the name or the raw value. For example "Solar Gold"
        // is re-stored as its name, while "solar gold" is left as it was.
        const bool themeRead =
            storedTheme.toString() == storedName(*theme_) || storedTheme.toString() == theme;
        const bool soundRead =
            storedSound.toString() == storedName(*sound_) || storedSound.toString() == sound;
        QCOMPARE(fake.storedValue(kThemeKey),
                 themeRead ? QVariant(storedName(*theme_)) : storedTheme);
        QCOMPARE(fake.storedValue(kSoundKey),
                 soundRead ? QVariant(storedName(*sound_)) : storedSound);
    }

    void choicesAreStoredOnEveryAssignment() {
        FakePlatform fake;
        SwitcherViewModel model(fake.platform());
        QSignalSpy themeChanged(&model, &SwitcherViewModel::neonThemeChanged);
        // The same value is still written, but emits no change signal; the spy counts only the
        // next, real change.
        model.setNeonTheme(NeonColorTheme::crazyPulse); // the same value is still written
        QCOMPARE(fake.storedValue(kThemeKey), QVariant("crazyPulse"));
        model.setNeonThemeText(QStringLiteral("Emerald Matrix"));
        QCOMPARE(fake.storedValue(kThemeKey), QVariant("matrixGreen"));
        QCOMPARE(themeChanged.size(), 1);
        QCOMPARE(model.primaryColor(), QColor::fromRgbF(0, 1, 0.53f));
        // A text that is no raw value leaves the theme unchanged.
        model.setNeonThemeText(QStringLiteral("Emerald")); // no such theme: ignored
        QCOMPARE(model.neonTheme(), NeonColorTheme::matrixGreen);

        model.setSoundEffectText(QStringLiteral("Mute (Silent)"));
        QCOMPARE(fake.storedValue(kSoundKey), QVariant("mute"));

        // Theme, sound and default arrangement are kept: a new model restores them, and
        // starts on that arrangement, not on the one last in use.
        model.setCurrentStyleText(QStringLiteral("Deck Fan"));
        model.setDefaultStyle(QStringLiteral("Warp Tunnel"));
        QCOMPARE(model.currentStyle(), SwitcherStyle::deckFan); // in use until the next run
        // setDefaultStyle takes the raw value "Warp Tunnel" but stores the name "warpTunnel".
        // Passing the name itself is ignored.
        model.setDefaultStyle(QStringLiteral("warpTunnel"));    // names no arrangement: ignored
        model.setSelectedSectionText(QStringLiteral("Preferences"));
        SwitcherViewModel restarted(fake.platform());
        QCOMPARE(restarted.neonTheme(), NeonColorTheme::matrixGreen);
        QCOMPARE(restarted.soundEffect(), SwitcherSoundEffect::mute);
        QCOMPARE(restarted.currentStyle(), SwitcherStyle::warpTunnel);
        QCOMPARE(restarted.defaultStyle(), QStringLiteral("Warp Tunnel"));
        QCOMPARE(fake.storedValue(QString::fromLatin1(SwitcherViewModel::kDefaultStyleKey)),
                 QVariant("warpTunnel"));
        // The selected section is not restored; a new model opens on the switcher.
        QCOMPARE(restarted.selectedSection(), KaleidraSection::switcher);
        // A stored name that is no arrangement's starts on Vortex 3D.
        fake.setStoredValue(QString::fromLatin1(SwitcherViewModel::kDefaultStyleKey),
                            QStringLiteral("Tornado"));
        SwitcherViewModel unknown(fake.platform());
        QCOMPARE(unknown.currentStyle(), SwitcherStyle::vortex3D);
        QCOMPARE(unknown.defaultStyle(), QStringLiteral("Vortex 3D"));
    }

    void themesSectionsAndSounds() {
        QCOMPARE(kAllNeonColorThemes.size(), 5u);
        QCOMPARE(displayName(NeonColorTheme::crazyPulse), QStringLiteral("Cosmic Pulse 🌈"));
        // Cosmic Pulse has four gradient colours, while the ring uses five.
        QCOMPARE(gradientColors(NeonColorTheme::crazyPulse).size(), 4);
        QCOMPARE(cosmicPulseRingColors().size(), 5);
        // Emerald's second gradient colour is not its secondary colour.
        QCOMPARE(gradientColors(NeonColorTheme::matrixGreen).at(1),
                 QColor::fromRgbF(0, 0.75f, 0.3f));
        QCOMPARE(secondaryColor(NeonColorTheme::matrixGreen), QColor::fromRgbF(0, 0.85f, 0.3f));
        // Neon Cyan shares Cosmic Pulse's primary colour.
        QCOMPARE(primaryColor(NeonColorTheme::neonCyan), primaryColor(NeonColorTheme::crazyPulse));
        QCOMPARE(neonColorThemeFromRawValue(QStringLiteral("Cosmic Pulse 🌈")), std::nullopt);

        const QStringList sections{"3D Switcher", "3D Arrangements", "Open Windows & Tabs",
                                   "Preferences"};
        const QStringList icons{"circle.hexagongrid.fill", "sparkles.rectangle.stack.fill",
                                "macwindow.on.rectangle", "gearshape.fill"};
        // Sections are checked in the order of kAllKaleidraSections against both tables.
        for (std::size_t i = 0; i < kAllKaleidraSections.size(); ++i) {
            QCOMPARE(rawValue(kAllKaleidraSections[i]), sections[int(i)]);
            QCOMPARE(iconName(kAllKaleidraSections[i]), icons[int(i)]);
        }
        QCOMPARE(kaleidraSectionFromRawValue(QStringLiteral("preferences")), std::nullopt);
        QCOMPARE(displayName(SwitcherSoundEffect::systemClick), QStringLiteral("System Click"));
        // As with themes, a display name is not a raw value.
        QCOMPARE(switcherSoundEffectFromRawValue(QStringLiteral("System Click")), std::nullopt);
    }

    void switchSound_data() {
        QTest::addColumn<int>("effect");
        QTest::addColumn<QStringList>("missing");
        QTest::addColumn<QStringList>("played");
        // The effect travels through the data as an int and is cast back inside the lambda.
        const int tink = int(SwitcherSoundEffect::tink);
        const int pop = int(SwitcherSoundEffect::pop);
        // A second play of a loaded sound stops it and plays it again from the start.
        QTest::newRow("tink restarts")
            << tink << QStringList() << QStringList{"play tink", "stop tink", "play tink"};
        QTest::newRow("pop restarts")
            << pop << QStringList() << QStringList{"play pop", "stop pop", "play pop"};
        // When a file is missing, tink falls back to the system click and pop to the system
        // notice, once per play.
        QTest::newRow("tink missing: the system's click")
            << tink << QStringList{"tink"} << QStringList{"system click", "system click"};
        QTest::newRow("pop missing: the system's notice")
            << pop << QStringList{"pop"} << QStringList{"system notice", "system notice"};
        QTest::newRow("system click") << int(SwitcherSoundEffect::systemClick) << QStringList()
                                      << QStringList{"system click", "system click"};
        QTest::newRow("mute") << int(SwitcherSoundEffect::mute) << QStringList() << QStringList();
    }

    void switchSound() {
        QFETCH(int, effect);
        QFETCH(QStringList, missing);
        QFETCH(QStringList, played);
        FakePlatform fake;
        fake.setMissingSounds(missing);
        // The lambda is the manager's source for the effect currently chosen.
        SoundEffectManager sounds(fake.platform(),
                                  [effect] { return static_cast<SwitcherSoundEffect>(effect); });
        // Both sounds load once, at their volumes.
        for (const auto& name : {QStringLiteral("tink"), QStringLiteral("pop")})
            if (!missing.contains(name))
                QVERIFY(fake.soundLog().contains(
                    QStringLiteral("load %1 %2").arg(name).arg(name == "tink" ? 0.35 : 0.4)));
        // Clearing the log leaves only the two plays' entries for the comparison.
        fake.clearSoundLog();
        sounds.playSwitchSound();
        sounds.playSwitchSound();
        QCOMPARE(fake.soundLog(), played);
    }
};

QTEST_GUILESS_MAIN(TestViewModel)
#include "tst_viewmodel.moc"
