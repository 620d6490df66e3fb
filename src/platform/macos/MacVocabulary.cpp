#include "platform/macos/MacVocabulary.h"

namespace kaleidra::platform::macos {

const Vocabulary& words() {
    static const Vocabulary words{
        .modifierKey = QStringLiteral("Option"),
        .shortcutKey = QStringLiteral("Option + Tab"),
        .shortcutNote =
            QStringLiteral("Hold Option and press Tab to cycle windows with 0ms delay."),
        .menuSwitchWindows = QStringLiteral("Switch Windows (⌥Tab)"),
        .statusToolTip = QStringLiteral("Kaleidra - 3D Window Switcher (⌥Tab)"),
        .studioSubtitle = QStringLiteral("3D macOS Window Studio"),
        .preferencesSubtitle = QStringLiteral("3D macOS Window & Browser Tab Switcher"),
        .windowCountSuffix =
            QStringLiteral(" active windows detected on your Mac via CGWindowListCopyWindowInfo"),
        .placeholderWindowKind = QStringLiteral("macOS Window"),
        .tinkSoundName = QStringLiteral("Tink (Apple Crisp)"),
        .systemClickSoundName = QStringLiteral("System Haptic Click"),
        .soundNote =
            QStringLiteral("Professional Apple macOS audio click feedback on every window switch."),
        .launchAtLoginNote = QStringLiteral(
            "Automatically runs Kaleidra in the background when your Mac reboots or starts up."),
        .browserTabNote = QStringLiteral(
            "Include open tabs from Safari, Google Chrome, and Brave alongside app windows."),
        .installNote = QStringLiteral("Running from outside /Applications. Move to /Applications "
                                      "for persistent macOS permissions."),
        .installAction = QStringLiteral("Move to /Applications"),
        .installFailedLine = QStringLiteral("Failed to move to /Applications: "),
        .permissionTitle = QStringLiteral("Accessibility Permission"),
        .permissionGrantedNote = QStringLiteral(
            "Active system-wide • Intercepts ⌥ Option + Tab and switches windows smoothly"),
        .permissionMissingNote = QStringLiteral("Required by macOS to detect ⌥ Option + Tab "
                                                "outside the app and bring windows to front."),
        .permissionGrantedBadge = QStringLiteral("Active & Granted"),
        .permissionAction = QStringLiteral("Grant Access"),
        .bannerTitle = QStringLiteral("Accessibility Required for System-Wide ⌥ Option + Tab"),
        .bannerGranted = QStringLiteral("Accessibility: Granted ✓"),
        .bannerPending = QStringLiteral("Accessibility: Pending ✕"),
        .bannerHelp = QStringLiteral(
            "Already turned ON in System Settings? If macOS doesn't recognize the grant, select "
            "Kaleidra in System Settings > Privacy & Security > Accessibility, click the '—' "
            "(Minus) button to remove the old entry, and toggle it ON again. This forces macOS "
            "to register the updated build."),
        .openSettingsAction = QStringLiteral("Open System Settings"),
        .anotherProgram = QStringLiteral("another application"),
        .capturePermissionTitle = QStringLiteral("Screen Recording Permission"),
        .capturePermissionNote = QStringLiteral("Required by macOS to capture 3D live window "
                                                "previews so you can distinguish open windows."),
        .privacyNote = QStringLiteral(
            "Kaleidra has no servers, no analytics, and no network tracking. Window thumbnails "
            "are kept strictly in local Mac RAM for instant display and never leave your "
            "computer."),
        .footer = QStringLiteral("Kaleidra for Mac • Built natively for macOS & Apple Silicon"),
        .loginRegisteredLine = QStringLiteral("Registered via SMAppService.mainApp successfully."),
        .loginUnregisteredLine = QStringLiteral("Unregistered via SMAppService.mainApp."),
        .loginNoteLine = QStringLiteral("SMAppService note: "),
        .installedApplication = QStringLiteral("/Applications/Kaleidra.app"),
        .safariApplication = QStringLiteral("/Applications/Safari.app"),
        .finderApplication = QStringLiteral("/System/Library/CoreServices/Finder.app"),
        .triggerSettingsAddress = QStringLiteral(
            "x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility"),
        .superKey = QStringLiteral("Command"),
        .controlKey = QStringLiteral("Control"),
        .modifierGlyphs = {QStringLiteral("⌥"), QStringLiteral("⌘"), QStringLiteral("⌃")},
    };
    return words;
}

} // namespace kaleidra::platform::macos
