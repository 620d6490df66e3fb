#pragma once

#include "platform/KeyboardEvents.h"
#include "platform/Vocabulary.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace kaleidra::trigger {

/// Whether a trigger can be used: held with one of Alt, Super or Ctrl, on a key a trigger may
/// use (Tab, the key above it, Space, a letter, a digit, F1 to F12). Keys the switcher answers
/// while it shows (Return, Escape, Delete, W, the arrows) cannot open it.
bool isUsable(const platform::TriggerKey& key);

/// The trigger as stored: "alt+tab", "super+grave", "ctrl+f5"; empty for one not usable.
QString toText(const platform::TriggerKey& key);
/// The trigger a stored text names, in any case and with spaces around its parts; nullopt for
/// anything else.
std::optional<platform::TriggerKey> fromText(const QString& text);

/// The trigger as the user reads it: "Alt + Tab" (or, compact, as a menu shows it: "Alt+Tab",
/// "⌥Tab" on a Mac).
QString label(const platform::TriggerKey& key, const platform::Vocabulary& words,
              bool compact = false);

/// The trigger's modifier and key as their key caps say: "Alt", "Tab".
QString modifierLabel(const platform::TriggerKey& key, const platform::Vocabulary& words);
QString keyLabel(const platform::TriggerKey& key);

/// The triggers the Preferences offer without recording one.
const std::vector<platform::TriggerKey>& presets();
/// The ones offered for the current application's windows.
const std::vector<platform::TriggerKey>& applicationPresets();

/// The switcher's trigger until the user chooses another, and the current application's.
inline constexpr platform::TriggerKey kDefault{Qt::AltModifier, Qt::Key_Tab};
inline constexpr platform::TriggerKey kApplicationDefault{Qt::AltModifier, Qt::Key_QuoteLeft};

} // namespace kaleidra::trigger
