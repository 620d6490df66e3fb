/*
 * Checks the text tables that each platform supplies through Vocabulary: the macOS table from
 * macos::words(), and the X11 and sway tables. Each table is turned into a QVariantMap keyed by
 * property name. The tests compare key sets, look for empty values and count "%1" placeholders per
 * key. The Linux tables are scanned for macOS terms, and sway's table is also scanned for X server
 * terms. A data-driven test pins each macOS text to its exact wording.
 */
#include "platform/macos/MacVocabulary.h"

#include <QMetaProperty>
#include <QRegularExpression>
#include <QtTest>

using kaleidra::platform::Vocabulary;

namespace {
/// Words that name a macOS thing: none may reach a Linux user.
const QRegularExpression kMacWords(
    QStringLiteral("Option|⌥|\\bMac\\b|macOS|Apple|/Applications|System Settings|SMAppService|"
                   "CGWindow|Accessibility|Grant|Dock|Screen Recording|plist|Safari|Haptic"));
} // namespace

class TestVocabulary : public QObject {
    Q_OBJECT

private slots:
    // The macOS map must hold one entry per property in Vocabulary's meta-object, so no property
    // is left out. Each Linux table must then have exactly the macOS keys. QVariantMap returns its
    // keys sorted, so comparing the two lists compares the two sets.
    void everyTextExistsOnEveryPlatform() {
        const QVariantMap mac = kaleidra::platform::macos::words().toMap();
        QCOMPARE(mac.size(), Vocabulary::staticMetaObject.propertyCount());
        for (const Vocabulary* words : {&Vocabulary::x11(), &Vocabulary::sway()}) {
            const QVariantMap texts = words->toMap();
            QCOMPARE(mac.keys(), texts.keys());
            for (const QString& key : mac.keys()) {
                // Every macOS text must be non-empty. The key is passed as the failure message, so
                // a failing run names the text at fault.
                QVERIFY2(!mac[key].toString().isEmpty(), qPrintable(key));
                // A place a platform has not (no Safari on Linux) may be empty; a text may not.
                QVERIFY2(!texts[key].toString().isEmpty() || Vocabulary::isPlace(key),
                         qPrintable(key));
                // Only the literal "%1" is counted, so a "%2" goes unchecked. The two counts are
                // not compared with each other, so one platform may carry a placeholder where the
                // other has none.
                const auto mac1 = mac[key].toString().count(QLatin1String("%1"));
                const auto linux1 = texts[key].toString().count(QLatin1String("%1"));
                QVERIFY2(mac1 <= 1 && linux1 <= 1, qPrintable(key)); // one argument at most
            }
        }
    }

    // The pattern is case-sensitive, and only "Mac" is bounded by word breaks. "Grant Access"
    // fails because of "Grant", while a lower-case "option" passes. The failure message shows both
    // the key and the offending text.
    void linuxTextsNameNoMacThing() {
        for (const Vocabulary* words : {&Vocabulary::x11(), &Vocabulary::sway()}) {
            const QVariantMap texts = words->toMap();
            for (auto it = texts.begin(); it != texts.end(); ++it)
                QVERIFY2(!kMacWords.match(it.value().toString()).hasMatch(),
                         qPrintable(it.key() + ": " + it.value().toString()));
        }
        // Nor, on sway, an X thing.
        const QVariantMap sway = Vocabulary::sway().toMap();
        // \b on both sides matches only the whole words "X11" or "X server", so a longer word that
        // merely begins with X passes.
        for (auto it = sway.begin(); it != sway.end(); ++it)
            QVERIFY2(!it.value().toString().contains(
                         QRegularExpression(QStringLiteral("\\bX(11| server)\\b"))),
                     qPrintable(it.key() + ": " + it.value().toString()));
    }

    // Each row's name is its key. The texts are decoded as UTF-8 because several contain non-ASCII
    // signs such as ⌥, •, ✓ and —.
    void macTextsAreTheProductsOwn_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        const std::pair<const char*, const char*> texts[] = {
            {"modifierKey", "Option"},
            {"shortcutKey", "Option + Tab"},
            {"shortcutNote", "Hold Option and press Tab to cycle windows with 0ms delay."},
            {"menuSwitchWindows", "Switch Windows (⌥Tab)"},
            {"statusToolTip", "Kaleidra - 3D Window Switcher (⌥Tab)"},
            {"studioSubtitle", "3D macOS Window Studio"},
            {"preferencesSubtitle", "3D macOS Window & Browser Tab Switcher"},
            {"windowCountSuffix",
             " active windows detected on your Mac via CGWindowListCopyWindowInfo"},
            {"placeholderWindowKind", "macOS Window"},
            {"tinkSoundName", "Tink (Apple Crisp)"},
            {"systemClickSoundName", "System Haptic Click"},
            {"soundNote", "Professional Apple macOS audio click feedback on every window switch."},
            {"launchAtLoginNote",
             "Automatically runs Kaleidra in the background when your Mac reboots or starts up."},
            {"browserTabNote",
             "Include open tabs from Safari, Google Chrome, and Brave alongside app windows."},
            {"installNote", "Running from outside /Applications. Move to /Applications for "
                            "persistent macOS permissions."},
            {"installAction", "Move to /Applications"},
            {"installFailedLine", "Failed to move to /Applications: "},
            {"permissionTitle", "Accessibility Permission"},
            {"permissionGrantedNote",
             "Active system-wide • Intercepts ⌥ Option + Tab and switches windows smoothly"},
            {"permissionMissingNote", "Required by macOS to detect ⌥ Option + Tab outside the "
                                      "app and bring windows to front."},
            {"permissionGrantedBadge", "Active & Granted"},
            {"permissionAction", "Grant Access"},
            {"bannerTitle", "Accessibility Required for System-Wide ⌥ Option + Tab"},
            {"bannerGranted", "Accessibility: Granted ✓"},
            {"bannerPending", "Accessibility: Pending ✕"},
            {"bannerHelp",
             "Already turned ON in System Settings? If macOS doesn't recognize the grant, "
             "select Kaleidra in System Settings > Privacy & Security > Accessibility, click "
             "the '—' (Minus) button to remove the old entry, and toggle it ON again. This "
             "forces macOS to register the updated build."},
            {"openSettingsAction", "Open System Settings"},
            {"capturePermissionTitle", "Screen Recording Permission"},
            {"capturePermissionNote", "Required by macOS to capture 3D live window previews so "
                                      "you can distinguish open windows."},
            {"privacyNote",
             "Kaleidra has no servers, no analytics, and no network tracking. Window "
             "thumbnails are kept strictly in local Mac RAM for instant display and never "
             "leave your computer."},
            {"footer", "Kaleidra for Mac • Built natively for macOS & Apple Silicon"},
            {"loginRegisteredLine", "Registered via SMAppService.mainApp successfully."},
            {"loginUnregisteredLine", "Unregistered via SMAppService.mainApp."},
            {"loginNoteLine", "SMAppService note: "},
            {"installedApplication", "/Applications/Kaleidra.app"},
            {"safariApplication", "/Applications/Safari.app"},
            {"finderApplication", "/System/Library/CoreServices/Finder.app"},
            {"triggerSettingsAddress",
             "x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility"},
        };
        // newRow takes the C string key as the row's data tag, so each failing text is reported
        // under its own property name.
        for (const auto& [key, text] : texts)
            QTest::newRow(key) << QString::fromLatin1(key) << QString::fromUtf8(text);
    }

    // value() yields an empty QVariant for a key the map lacks, so a missing property fails the
    // comparison instead of aborting the test.
    void macTextsAreTheProductsOwn() {
        QFETCH(QString, key);
        QFETCH(QString, text);
        QCOMPARE(kaleidra::platform::macos::words().toMap().value(key).toString(), text);
    }
};

QTEST_GUILESS_MAIN(TestVocabulary)
#include "tst_vocabulary.moc"
