#pragma once

#include "switcher/RawValue.h"

#include <QMetaEnum>
#include <QObject>
#include <QString>
#include <array>
#include <optional>

/// The choices the user makes and Kaleidra keeps, each stored by the name of its case. (The
/// namespace's meta-object is this header's: it names their cases.)
namespace kaleidra {
Q_NAMESPACE

/// The twelve 3D arrangements of the switcher's cards, in the order every list shows them.
enum class SwitcherStyle {
    vortex3D,
    orbitFlow,
    cylinderSpin,
    sphere360,
    aeroCascade,
    curvedTheater,
    matrixHUD,
    linearStream,
    quantumHelix,
    deckFan,
    warpTunnel,
    gravityWell,
};
Q_ENUM_NS(SwitcherStyle)

/// The accent theme of glows, borders and highlights.
enum class NeonColorTheme { crazyPulse, neonCyan, cyberPurple, matrixGreen, sunsetGold };
Q_ENUM_NS(NeonColorTheme)

/// The sound played when the selection moves or the overlay opens.
enum class SwitcherSoundEffect { tink, pop, systemClick, mute };
Q_ENUM_NS(SwitcherSoundEffect)

/// The Studio window's sections, in sidebar order.
enum class KaleidraSection { switcher, styles, windows, settings };
Q_ENUM_NS(KaleidraSection)

/// How many browser tabs the switcher lists besides the windows.
enum class BrowserTabMode { recentTabs, activeTabOnly, allTabs, disabled };
Q_ENUM_NS(BrowserTabMode)

/// The name a choice is stored by: its case's ("vortex3D").
template <typename E> QString storedName(E value) {
    return QString::fromLatin1(QMetaEnum::fromType<E>().valueToKey(static_cast<int>(value)));
}

/// The choice a stored text names: a case's name exactly, or the display text that earlier
/// versions stored ("Vortex 3D"); nullopt for anything else.
template <typename E, std::size_t N>
std::optional<E> storedChoice(const QString& text, const std::array<E, N>& allCases) {
    const QMetaEnum meta = QMetaEnum::fromType<E>();
    for (int i = 0; i < meta.keyCount(); ++i)
        if (text == QLatin1String(meta.key(i)))
            for (E value : allCases)
                if (static_cast<int>(value) == meta.value(i))
                    return value;
    return caseWithRawValue(text, allCases);
}

} // namespace kaleidra
