/*
 * Builds the Studio over a fake platform that carries the X11 or sway vocabulary, and checks that
 * its visible texts use that desktop's words and never match kMacWords. initTestCase installs the
 * shared fake once, because the view model and managers read the installed platform only once.
 * Each slot then builds its own FakePlatform and Shell, shows the main window, switches sections
 * through the shared SwitcherViewModel and reads texts with visibleTexts and findItem.
 * KALEIDRA_TEST_WORDS decides which vocabulary a process installs, so the sway slot runs only in a
 * run of its own. The slot that changes the trigger puts the default back, since the shared badge
 * outlives it.
 */
#include "Shell.h"
#include "input/TriggerShortcut.h"
#include "switcher/SwitcherViewModel.h"

#include <QMenu>
#include <QQuickView>
#include <QRegularExpression>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

// Links the QML module in statically so the Shell's views can load.
Q_IMPORT_QML_PLUGIN(KaleidraPlugin)

using namespace kaleidra;
using namespace kaleidra::platform;
using namespace kaleidra::testing;
using kaleidra::platform::fake::FakePlatform;

// The shell as a Linux user meets it: the same views, in the X11 desktop's words.
namespace {

// One alternation of words that must not show. The \b anchors around Mac keep longer words that
// merely start with it from matching.
const QRegularExpression kMacWords(
    QStringLiteral("Option|⌥|\\bMac\\b|macOS|Apple|/Applications|System Settings|SMAppService|"
                   "CGWindow|Accessibility|Grant Access|Dock|Screen Recording|Safari|Haptic"));

/// Whether this run checks sway's words (KALEIDRA_TEST_WORDS=sway) rather than X11's.
bool sway() { return qgetenv("KALEIDRA_TEST_WORDS") == "sway"; }

// A function-local static is built on first use and kept for the whole process, so every later
// read of the installed platform sees this fake.
FakePlatform& sharedFake() {
    // The shared view model, sound and login managers read the installed platform once.
    static FakePlatform fake;
    return fake;
}

} // namespace

class TestLinuxWords : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // The views read the installed words once: sway's are checked in a run of their own.
        auto p = sharedFake().platform();
        // Only one vocabulary can be installed per process, so the environment variable picks it
        // here.
        p.words = sway() ? &Vocabulary::sway() : &Vocabulary::x11();
        Platform::install(p);
    }

    void everySectionSpeaksLinux() {
        FakePlatform fake;
        // A holder of the trigger is set so the banner and its help show, giving more text to
        // scan.
        fake.setTriggerHolder(
            TriggerHolder{QStringLiteral("Openbox 3.6"), QStringLiteral("Openbox: remove it")});
        Shell shell(fake, 2, &Vocabulary::x11());
        auto* window = shell.delegate->mainWindow();
        shell.delegate->showMainWindow();
        // Each section is selected by its shown name, and the shell settles before the texts are
        // read, so they belong to the section just laid out.
        for (const char* section :
             {"3D Switcher", "3D Arrangements", "Open Windows & Tabs", "Preferences"}) {
            SwitcherViewModel::shared().setSelectedSectionText(QString::fromLatin1(section));
            shell.settle();
            for (const QString& text : visibleTexts(window->rootObject()))
                QVERIFY2(!kMacWords.match(text).hasMatch(),
                         qPrintable(QString::fromLatin1(section) + ": " + text));
        }
        // After the loop the Preferences section is shown, so these texts are read from it.
        const QStringList all = visibleTexts(window->rootObject());
        QVERIFY(all.contains(QStringLiteral("Kaleidra for Linux • Built natively for X11")));
        QVERIFY(all.contains(QStringLiteral("Alt + Tab")));
        QVERIFY(all.contains(QStringLiteral("Tink (Crisp)")));

        // The pickers' choices, shown or not.
        for (const QString& sound : SwitcherViewModel::shared().allSoundEffects())
            QVERIFY2(
                !kMacWords.match(SwitcherViewModel::shared().soundDisplayName(sound)).hasMatch(),
                qPrintable(sound));

        // A menu built with a null parent and the X11 words must name the default trigger in its
        // first entry.
        const auto menu = AppDelegate::buildMenu(nullptr, Vocabulary::x11());
        QCOMPARE(menu->actions().first()->text(), QStringLiteral("Switch Windows (Alt+Tab)"));
    }

    void theBannerSaysWhoHoldsTheKeysAndTriesAgain() {
        FakePlatform fake;
        fake.setTriggerHolder(
            TriggerHolder{QStringLiteral("Openbox 3.6"), QStringLiteral("Openbox: remove it")});
        Shell shell(fake, 2, &Vocabulary::x11());
        auto* window = shell.delegate->mainWindow();
        SwitcherViewModel::shared().setSelectedSectionText(QStringLiteral("3D Switcher"));
        shell.delegate->showMainWindow();
        shell.settle();
        QQuickItem* root = window->rootObject();
        // While another program holds the keys the banner stays visible, although the keystroke
        // status below still reads Active.
        QVERIFY(findItem(root, "permissionBanner")->isVisible());
        QCOMPARE(findItem(root, "accessibilityStatus")->property("text").toString(),
                 QStringLiteral("Alt+Tab: Held by Openbox 3.6 ✕"));
        QCOMPARE(findItem(root, "keystrokesStatus")->property("text").toString(),
                 QStringLiteral("Global Keystrokes: Active ✓")); // it still hears them
        // The help ends with the holder's second string, after a line break.
        QVERIFY(findItem(root, "bannerHelp")
                    ->property("text")
                    .toString()
                    .endsWith(QStringLiteral("\nOpenbox: remove it")));
        auto* retry = findItem(root, "retryPill");
        QVERIFY(retry->isVisible());
        QCOMPARE(findItem(root, "movePill")->property("caption").toString(),
                 QStringLiteral("Install for This User"));

        SwitcherViewModel::shared().setSelectedSectionText(QStringLiteral("Preferences"));
        shell.settle();
        // In Preferences the accessibility row names the holder, and the grant button becomes "Try
        // Again".
        const QString description = findItem(findItem(root, "accessibilityRow"), "rowDescription")
                                        ->property("text")
                                        .toString();
        QVERIFY2(description.startsWith(QStringLiteral("Held by Openbox 3.6: ")),
                 qPrintable(description));
        auto* button = findItem(root, "grantButton");
        QVERIFY(button->isVisible());
        QCOMPARE(button->property("caption").toString(), QStringLiteral("Try Again"));

        // Freed: "Try Again" takes the keys, and nothing else opens.
        fake.setTriggerHolder(std::nullopt);
        // The count of opened addresses is taken before the click, so the later comparison proves
        // the button opened nothing.
        const auto opened = fake.openedUrls().size();
        // Invoking clicked fires the QML signal without a pointer event.
        QMetaObject::invokeMethod(button, "clicked");
        shell.settle();
        // With no holder left, retrying takes the keys: the manager reports neither a holder
        // elsewhere nor listening only.
        QVERIFY(!shell.hotkeys->isTriggerHeldElsewhere());
        QVERIFY(!shell.hotkeys->isListenOnly());
        QCOMPARE(fake.openedUrls().size(), opened);
        QVERIFY(findItem(root, "grantedLabel")->isVisible());
        QCOMPARE(findItem(root, "grantedLabel")->property("caption").toString(),
                 QStringLiteral("Active & Held"));
        SwitcherViewModel::shared().setSelectedSectionText(QStringLiteral("3D Switcher"));
        shell.settle();
        // Back on the switcher section the banner is gone.
        QVERIFY(!findItem(root, "permissionBanner")->isVisible());
    }

    void onSwayTheStudioSaysWhatToBind() {
        // Sway keeps the keys until its configuration binds Kaleidra's commands: the Studio
        // says so in sway's terms, with the lines to add, and names no X thing anywhere.
        if (!sway())
            QSKIP("runs as tst_linuxwords_sway, in sway's words");
        FakePlatform fake;
        // The third field is true for sway's holder, and the help carries the configuration line
        // to add.
        fake.setTriggerHolder(TriggerHolder{QStringLiteral("sway"),
                                            QStringLiteral("Add these lines:\nbindsym --no-repeat "
                                                           "Mod1+Tab nop kaleidra next"),
                                            true});
        Shell shell(fake, 2, &Vocabulary::sway());
        auto* window = shell.delegate->mainWindow();
        shell.delegate->showMainWindow();
        // On sway no X words may show either, so this pattern is checked alongside the Mac words.
        const QRegularExpression xWords(QStringLiteral("\\bX11\\b|X server|window manager"));
        for (const char* section :
             {"3D Switcher", "3D Arrangements", "Open Windows & Tabs", "Preferences"}) {
            SwitcherViewModel::shared().setSelectedSectionText(QString::fromLatin1(section));
            shell.settle();
            for (const QString& text : visibleTexts(window->rootObject()))
                QVERIFY2(!xWords.match(text).hasMatch() && !kMacWords.match(text).hasMatch(),
                         qPrintable(QString::fromLatin1(section) + ": " + text));
        }
        QQuickItem* root = window->rootObject();
        // The status names the missing binding in sway's terms rather than a holder.
        QCOMPARE(findItem(root, "accessibilityStatus")->property("text").toString(),
                 QStringLiteral("Alt+Tab: Not bound in sway ✕"));
        QVERIFY(findItem(root, "bannerHelp")
                    ->property("text")
                    .toString()
                    .endsWith(QStringLiteral("\nbindsym --no-repeat Mod1+Tab nop kaleidra next")));
        const QString description = findItem(findItem(root, "accessibilityRow"), "rowDescription")
                                        ->property("text")
                                        .toString();
        QVERIFY2(description.startsWith(QStringLiteral("Not bound in sway's configuration")),
                 qPrintable(description));
        QVERIFY(visibleTexts(root).contains(
            QStringLiteral("Kaleidra for Linux • Built natively for sway (Wayland)")));
    }

    void aChosenTriggerIsNamedEverywhere() {
        FakePlatform fake;
        // The help string is empty, so only the holder's name can appear.
        fake.setTriggerHolder(TriggerHolder{QStringLiteral("Openbox 3.6"), {}});
        Shell shell(fake, 2, &Vocabulary::x11());
        // The trigger is changed before the window is shown. Every place that names it must then
        // say Super+Tab.
        shell.hotkeys->setTrigger(Qt::MetaModifier | Qt::Key_Tab);
        shell.settle();
        auto* window = shell.delegate->mainWindow();
        SwitcherViewModel::shared().setSelectedSectionText(QStringLiteral("3D Switcher"));
        shell.delegate->showMainWindow();
        shell.settle();
        QQuickItem* root = window->rootObject();
        QCOMPARE(findItem(root, "accessibilityStatus")->property("text").toString(),
                 QStringLiteral("Super+Tab: Held by Openbox 3.6 ✕"));
        // The status menu's first entry follows the chosen trigger too.
        QCOMPARE(shell.delegate->statusMenu()->actions().first()->text(),
                 QStringLiteral("Switch Windows (Super+Tab)"));
        SwitcherViewModel::shared().setSelectedSectionText(QStringLiteral("Preferences"));
        shell.settle();
        const QStringList texts = visibleTexts(root);
        for (const char* text : {"Super + Tab", "Shortcut Status",
                                 "Hold Super and press Tab to cycle windows with 0ms delay."})
            QVERIFY2(texts.contains(QString::fromUtf8(text)), text);
        // The old default may appear in no visible text of Preferences.
        QVERIFY(!texts.join(QLatin1Char('\n')).contains(QStringLiteral("Alt+Tab")));
        shell.hotkeys->setTrigger(trigger::kDefault); // the shared badge, as it was
    }
};

QTEST_MAIN(TestLinuxWords)
#include "tst_linuxwords.moc"
