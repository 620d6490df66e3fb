#pragma once

#include <QByteArray>
#include <QString>

namespace kaleidra::platform {

/// The desktop's own bindings of Alt+Tab and Alt+Shift+Tab, in the settings its window
/// manager reads: Kaleidra frees them when the user asks and puts them back when asked.
class DesktopKeys {
public:
    virtual ~DesktopKeys() = default;

    /// The desktop whose bindings can be changed here, as its users name it ("Xfce");
    /// empty when no settings interface is known for this one.
    virtual QString desktop() = 0;

    struct Taken {
        /// What was changed, for giveBack(): opaque, kept by the caller. Empty when
        /// nothing was.
        QByteArray record;
        /// Why nothing was changed; empty on success.
        QString error;
    };
    /// Frees Alt+Tab and Alt+Shift+Tab in the desktop's settings; the window manager lets
    /// go of the keys shortly after.
    virtual Taken take() = 0;
    struct GivenBack {
        /// What went wrong; empty on success.
        QString error;
        /// Whether the record is still worth keeping for another try (the settings did not
        /// answer, or a file could not be written); false once all is back, or when the record
        /// cannot be read.
        bool tryAgain = false;
    };
    /// Puts back what take() changed, wherever it is still as take() left it (a binding
    /// the user has set since stays). Putting back twice changes nothing more.
    virtual GivenBack giveBack(const QByteArray& record) = 0;
};

} // namespace kaleidra::platform
