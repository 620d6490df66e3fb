/*
 * Builds the per-platform word tables as function-local statics: one for X11, and one for sway
 * that starts from a copy of the X11 table and replaces only the texts where sway differs. Each
 * table is built on its first call and returned by reference for the rest of the process. toMap
 * turns a table into name-to-text pairs through its Qt properties, and isPlace tells which of
 * those names are install or application places a table may leave empty.
 */
#include "platform/Vocabulary.h"

#include <QMetaProperty>

namespace kaleidra::platform {

const Vocabulary& Vocabulary::x11() {
    // Designated initializers must follow declaration order, which is why superKey, controlKey and
    // modifierGlyphs come last; any member left out here would be an empty string, and the places
    // set to {} stay empty on this desktop.
    static const Vocabulary words{
        .modifierKey = QStringLiteral("Alt"),
        .shortcutKey = QStringLiteral("Alt + Tab"),
        .shortcutNote = QStringLiteral("Hold Alt and press Tab to cycle windows with 0ms delay."),
        .menuSwitchWindows = QStringLiteral("Switch Windows (Alt+Tab)"),
        .statusToolTip = QStringLiteral("Kaleidra - 3D Window Switcher (Alt+Tab)"),
        .studioSubtitle = QStringLiteral("3D Window Studio"),
        .preferencesSubtitle = QStringLiteral("3D Window & Browser Tab Switcher"),
        .windowCountSuffix =
            QStringLiteral(" active windows detected on this computer from the window manager"),
        .placeholderWindowKind = QStringLiteral("Window"),
        .tinkSoundName = QStringLiteral("Tink (Crisp)"),
        .systemClickSoundName = QStringLiteral("System Click"), // no haptics on a PC
        .soundNote = QStringLiteral("Crisp audio click feedback on every window switch."),
        .launchAtLoginNote =
            QStringLiteral("Automatically runs Kaleidra in the background when you log in."),
        .browserTabNote = QStringLiteral(
            "Include open tabs from Firefox, Chromium, Google Chrome, and Brave alongside app "
            "windows."),
        .installNote = QStringLiteral("Running from outside an install location. Install for "
                                      "this user to find Kaleidra in your applications menu."),
        .installAction = QStringLiteral("Install for This User"),
        .installFailedLine = QStringLiteral("Failed to install for this user: "),
        .permissionTitle = QStringLiteral("Shortcut Status"),
        .permissionGrantedNote = QStringLiteral(
            "Active system-wide • Intercepts Alt + Tab and switches windows smoothly"),
        .permissionMissingNote =
            QStringLiteral("Held by %1: Kaleidra hears Alt + Tab but cannot keep it from "
                           "there. Free it there and Kaleidra takes it within seconds."),
        .permissionGrantedBadge = QStringLiteral("Active & Held"),
        .permissionAction = QStringLiteral("Try Again"),
        .bannerTitle = QStringLiteral("Kaleidra Needs System-Wide Alt + Tab"),
        .bannerGranted = QStringLiteral("Alt+Tab: Held by Kaleidra ✓"),
        .bannerPending = QStringLiteral("Alt+Tab: Held by %1 ✕"),
        .bannerHelp = QStringLiteral(
            "Most window managers bind Alt+Tab themselves, and only one program can hold it. "
            "Turn off that binding; Kaleidra tries again every few seconds and takes the keys "
            "as soon as they are free."),
        .openSettingsAction = QStringLiteral("Open Keyboard Shortcuts"),
        .anotherProgram = QStringLiteral("another program"),
        .capturePermissionTitle = QStringLiteral("Window Previews"),
        .capturePermissionNote =
            QStringLiteral("Captured from the X server on this computer for 3D live window "
                           "previews so you can distinguish open windows."),
        .privacyNote = QStringLiteral(
            "Kaleidra has no servers, no analytics, and no network tracking. Window thumbnails "
            "are kept strictly in local RAM for instant display and never leave your "
            "computer."),
        .footer = QStringLiteral("Kaleidra for Linux • Built natively for X11"),
        .loginRegisteredLine = QStringLiteral("Registered the autostart entry successfully."),
        .loginUnregisteredLine = QStringLiteral("Removed the autostart entry."),
        .loginNoteLine = QStringLiteral("Autostart note: "),
        .installedApplication = QStringLiteral("~/.local/bin/kaleidra"),
        .safariApplication = {},
        .finderApplication = {},
        .triggerSettingsAddress = {}, // the desktop's own program, found by the backend
        .superKey = QStringLiteral("Super"),
        .controlKey = QStringLiteral("Ctrl"),
        .modifierGlyphs = {},
    };
    // A reference to the static, so every caller shares the one table.
    return words;
}

// Matches the four place names exactly and case-sensitively: isPlace("installedApplication") is
// true whether or not the table fills it, and isPlace("footer") is false.
bool Vocabulary::isPlace(const QString& name) {
    return name == QLatin1String("installedApplication") ||
           name == QLatin1String("safariApplication") ||
           name == QLatin1String("finderApplication") ||
           name == QLatin1String("triggerSettingsAddress");
}

// Reads through the Q_GADGET properties rather than the members, so only what has a Q_PROPERTY
// line lands in the map; modifierGlyphs has none and is absent.
QVariantMap Vocabulary::toMap() const {
    QVariantMap map;
    // propertyCount() includes inherited properties, but a gadget without a base type has none, so
    // the loop covers exactly the declared ones.
    for (int i = 0; i < staticMetaObject.propertyCount(); ++i) {
        const QMetaProperty property = staticMetaObject.property(i);
        // Keys are the members' names, such as "bannerPending", and each value is a QVariant
        // holding the QString read from this table.
        map.insert(QString::fromLatin1(property.name()), property.readOnGadget(this));
    }
    return map;
}

const Vocabulary& Vocabulary::sway() {
    // Linux's words, where sway differs from an X desktop: sway keeps every key and hands the
    // trigger over through a binding in its configuration; the pictures come from its outputs.
    static const Vocabulary words = [] {
        // Calling x11() here builds the X11 table first if needed; the copy keeps every text not
        // reassigned below, such as modifierKey, shortcutKey, bannerTitle and the places.
        Vocabulary w = x11();
        w.windowCountSuffix = QStringLiteral(" active windows detected on this computer from sway");
        w.permissionGrantedNote = QStringLiteral(
            "Active system-wide • Bound in sway's configuration and switches windows smoothly");
        // Like the X11 text, it keeps a single %1 for the program's name, as bannerPending below
        // does, so the callers that fill it work with either table.
        w.permissionMissingNote =
            QStringLiteral("Not bound in %1's configuration: add Kaleidra's lines there and "
                           "reload it, and Kaleidra follows the keys within seconds.");
        w.permissionGrantedBadge = QStringLiteral("Active & Bound");
        w.bannerGranted = QStringLiteral("Alt+Tab: Bound in sway ✓");
        w.bannerPending = QStringLiteral("Alt+Tab: Not bound in %1 ✕");
        w.bannerHelp = QStringLiteral(
            "Under Wayland sway keeps every key: the trigger reaches Kaleidra through a binding "
            "in sway's configuration. Add the lines below; Kaleidra looks again every few "
            "seconds.");
        w.capturePermissionNote =
            QStringLiteral("Captured from sway's outputs on this computer for 3D live window "
                           "previews so you can distinguish open windows.");
        w.footer = QStringLiteral("Kaleidra for Linux • Built natively for sway (Wayland)");
        w.launchAtLoginNote = QStringLiteral(
            "Writes an autostart entry, which sway starts through an autostart runner (dex); "
            "or add “exec kaleidra --background” to sway's configuration.");
        // The lambda runs once, when the static is first initialised; later calls return the same
        // table.
        return w;
    }();
    return words;
}

} // namespace kaleidra::platform
