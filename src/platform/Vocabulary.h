#pragma once

#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace kaleidra::platform {

/// The words of the texts that name a platform thing: the trigger's modifier key, the
/// machine, where the window list comes from, the install location and the login mechanism,
/// the permission that the trigger needs, the footer. Every other text is the same on every
/// platform. One table per platform; the views read it as `Words.text`, the log lines from
/// the platform. A text with "%1" takes one argument (a program's name).
struct Vocabulary {
    Q_GADGET
    Q_PROPERTY(QString modifierKey MEMBER modifierKey CONSTANT)
    Q_PROPERTY(QString superKey MEMBER superKey CONSTANT)
    Q_PROPERTY(QString controlKey MEMBER controlKey CONSTANT)
    Q_PROPERTY(QString shortcutKey MEMBER shortcutKey CONSTANT)
    Q_PROPERTY(QString shortcutNote MEMBER shortcutNote CONSTANT)
    Q_PROPERTY(QString menuSwitchWindows MEMBER menuSwitchWindows CONSTANT)
    Q_PROPERTY(QString statusToolTip MEMBER statusToolTip CONSTANT)
    Q_PROPERTY(QString studioSubtitle MEMBER studioSubtitle CONSTANT)
    Q_PROPERTY(QString preferencesSubtitle MEMBER preferencesSubtitle CONSTANT)
    Q_PROPERTY(QString windowCountSuffix MEMBER windowCountSuffix CONSTANT)
    Q_PROPERTY(QString placeholderWindowKind MEMBER placeholderWindowKind CONSTANT)
    Q_PROPERTY(QString tinkSoundName MEMBER tinkSoundName CONSTANT)
    Q_PROPERTY(QString systemClickSoundName MEMBER systemClickSoundName CONSTANT)
    Q_PROPERTY(QString soundNote MEMBER soundNote CONSTANT)
    Q_PROPERTY(QString launchAtLoginNote MEMBER launchAtLoginNote CONSTANT)
    Q_PROPERTY(QString browserTabNote MEMBER browserTabNote CONSTANT)
    Q_PROPERTY(QString installNote MEMBER installNote CONSTANT)
    Q_PROPERTY(QString installAction MEMBER installAction CONSTANT)
    Q_PROPERTY(QString installFailedLine MEMBER installFailedLine CONSTANT)
    Q_PROPERTY(QString permissionTitle MEMBER permissionTitle CONSTANT)
    Q_PROPERTY(QString permissionGrantedNote MEMBER permissionGrantedNote CONSTANT)
    Q_PROPERTY(QString permissionMissingNote MEMBER permissionMissingNote CONSTANT)
    Q_PROPERTY(QString permissionGrantedBadge MEMBER permissionGrantedBadge CONSTANT)
    Q_PROPERTY(QString permissionAction MEMBER permissionAction CONSTANT)
    Q_PROPERTY(QString bannerTitle MEMBER bannerTitle CONSTANT)
    Q_PROPERTY(QString bannerGranted MEMBER bannerGranted CONSTANT)
    Q_PROPERTY(QString bannerPending MEMBER bannerPending CONSTANT)
    Q_PROPERTY(QString bannerHelp MEMBER bannerHelp CONSTANT)
    Q_PROPERTY(QString openSettingsAction MEMBER openSettingsAction CONSTANT)
    Q_PROPERTY(QString anotherProgram MEMBER anotherProgram CONSTANT)
    Q_PROPERTY(QString capturePermissionTitle MEMBER capturePermissionTitle CONSTANT)
    Q_PROPERTY(QString capturePermissionNote MEMBER capturePermissionNote CONSTANT)
    Q_PROPERTY(QString privacyNote MEMBER privacyNote CONSTANT)
    Q_PROPERTY(QString footer MEMBER footer CONSTANT)
    Q_PROPERTY(QString loginRegisteredLine MEMBER loginRegisteredLine CONSTANT)
    Q_PROPERTY(QString loginUnregisteredLine MEMBER loginUnregisteredLine CONSTANT)
    Q_PROPERTY(QString loginNoteLine MEMBER loginNoteLine CONSTANT)
    Q_PROPERTY(QString installedApplication MEMBER installedApplication CONSTANT)
    Q_PROPERTY(QString safariApplication MEMBER safariApplication CONSTANT)
    Q_PROPERTY(QString finderApplication MEMBER finderApplication CONSTANT)
    Q_PROPERTY(QString triggerSettingsAddress MEMBER triggerSettingsAddress CONSTANT)

public:
    QString modifierKey;           ///< the trigger's modifier, as its key cap says
    QString shortcutKey;           ///< the trigger as the preferences' badge shows it
    QString shortcutNote;          ///< the trigger row's description
    QString menuSwitchWindows;     ///< the status menu's first entry
    QString statusToolTip;         ///< the status item's tooltip
    QString studioSubtitle;        ///< under "Kaleidra" in the Studio's sidebar
    QString preferencesSubtitle;   ///< under "Kaleidra Preferences"
    QString windowCountSuffix;     ///< after the number of windows in the list's header
    QString placeholderWindowKind; ///< a placeholder window card's footer label
    QString tinkSoundName;         ///< the crisp click as the picker names it
    QString systemClickSoundName;  ///< the system's click as the picker names it
    QString soundNote;             ///< under the sound picker
    QString launchAtLoginNote;     ///< under the launch-at-login toggle
    QString browserTabNote;        ///< which browsers' tabs can be listed
    QString installNote;           ///< why to install, while not installed
    QString installAction;         ///< the install button
    QString installFailedLine;     ///< the log line's start when installing fails
    QString permissionTitle;       ///< the preferences' row of the trigger's permission
    QString permissionGrantedNote; ///< that row while the trigger is held
    QString permissionMissingNote; ///< that row while it is not; %1: who holds it
    QString permissionGrantedBadge;
    QString permissionAction; ///< the button that asks again
    QString bannerTitle;      ///< the Studio's banner while the trigger is not held
    QString bannerGranted;    ///< the banner's first status while granted
    QString bannerPending;    ///< ... while not; %1: who holds it
    QString bannerHelp;       ///< how to put it right
    QString openSettingsAction;
    QString anotherProgram; ///< who holds the trigger when that cannot be told
    QString capturePermissionTitle;
    QString capturePermissionNote;
    QString privacyNote;
    QString footer;
    QString loginRegisteredLine; ///< after "[LaunchAtLogin] "
    QString loginUnregisteredLine;
    QString loginNoteLine; ///< followed by the error

    // Where the system keeps things; empty where it has no such thing.
    QString installedApplication;   ///< where an installed Kaleidra is
    QString safariApplication;      ///< the browser whose icon stands for a tab without one
    QString finderApplication;      ///< the file manager whose icon a placeholder window shows
    QString triggerSettingsAddress; ///< the settings that grant the trigger, by address

    // The other modifiers a trigger may be held with, as their key caps say, and the glyphs a
    // menu writes Alt (Option), Super and Ctrl with; none where menus write the names.
    QString superKey;
    QString controlKey;
    QStringList modifierGlyphs;

    /// The texts a Linux user on an X11 desktop reads.
    static const Vocabulary& x11();
    /// Linux's words on sway (Wayland).
    static const Vocabulary& sway();

    /// The names of the places above, which a platform may leave empty.
    static bool isPlace(const QString& name);

    /// Every text by its name, for the views.
    QVariantMap toMap() const;
};

} // namespace kaleidra::platform
