#pragma once

#include "platform/DesktopKeys.h"

#include <QJsonObject>
#include <QString>
#include <functional>

namespace kaleidra::platform::xdg {

/// Which way a key binding switches, if it is one of the two keys Kaleidra takes.
enum class AltTab { None, Forward, Backward };

/// A binding in GTK's form, as Xfce, GNOME, Cinnamon and MATE store them ("<Alt>Tab",
/// "<Shift><Alt>Tab", "<Alt>ISO_Left_Tab").
AltTab gtkAltTab(const QString& accelerator);
/// A binding in openbox's form ("A-Tab", "A-S-Tab", "Mod1-Tab"); a chain is none.
AltTab openboxAltTab(const QString& key);

/// The desktops whose key settings Kaleidra can change, one mechanism each.
enum class KeySettings { None, Xfce, Gnome, Cinnamon, Mate, Kde, Openbox };
/// The one for a window manager (its _NET_WM_NAME) on a session (XDG_CURRENT_DESKTOP).
KeySettings keySettingsFor(const QString& windowManager, const QString& currentDesktop);

/// Each mechanism: frees the keys and says what it changed (a JSON record), or why not;
/// puts back what the record says.
struct Outcome {
    QJsonObject record;
    QString error;
};
/// Xfce: xfwm4's bindings in the xfconf channel xfce4-keyboard-shortcuts, over D-Bus.
Outcome takeXfconf();
QString giveBackXfconf(const QJsonObject& record);
/// GNOME, Cinnamon, MATE: a GSettings schema of window-manager bindings.
Outcome takeGSettings(const QString& schema);
QString giveBackGSettings(const QJsonObject& record);
/// KDE Plasma: KWin's "Walk Through Windows" and its reverse, through kglobalaccel.
Outcome takeKGlobalAccel();
QString giveBackKGlobalAccel(const QJsonObject& record);
/// Openbox: the <keybind> elements of its configuration file, with a backup beside it.
/// `file` is the one openbox reads; `userFile` where to write when that one is not the
/// user's to change.
Outcome takeOpenbox(const QString& file, const QString& userFile);
QString giveBackOpenbox(const QJsonObject& record);

/// The desktop keys of a Linux desktop, found from its window manager.
class XdgDesktopKeys final : public DesktopKeys {
public:
    struct Desktop {
        /// The window manager's name, asked each time (it may be replaced).
        std::function<QString()> windowManager;
        /// The configuration file openbox says it read; empty when it does not say.
        std::function<QString()> openboxConfigFile;
        /// Makes openbox read its configuration again.
        std::function<void()> reconfigureOpenbox;
    };
    explicit XdgDesktopKeys(Desktop desktop) : desktop_(std::move(desktop)) {}

    QString desktop() override;
    Taken take() override;
    GivenBack giveBack(const QByteArray& record) override;

private:
    KeySettings settings();
    Desktop desktop_;
};

} // namespace kaleidra::platform::xdg
