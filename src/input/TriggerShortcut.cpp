/*
 * Converts switcher triggers between key combinations, stored text such as "alt+tab" and labels
 * for the user. One table, built on first use, pairs each allowed key with its stored name and its
 * shown label. isUsable, toText, fromText and keyLabel all look keys up in that table, and
 * kModifierNames pairs the three modifiers with their stored names. fromText returns only triggers
 * that isUsable accepts, so whatever it parses converts back through toText, in lower case.
 */
#include "input/TriggerShortcut.h"

#include <array>
#include <iterator>

namespace kaleidra::trigger {

using platform::TriggerKey;

namespace {
struct KeyName {
    Qt::Key key;
    QString name;  ///< as stored
    QString label; ///< as shown
};

// Built once on first call. The order is Tab, grave and Space, then 25 letters (W is left out),
// the digits 0 to 9, and F1 to F12, which makes 50 entries.
const std::vector<KeyName>& keyNames() {
    static const std::vector<KeyName> names = [] {
        std::vector<KeyName> list{
            {Qt::Key_Tab, QStringLiteral("tab"), QStringLiteral("Tab")},
            {Qt::Key_QuoteLeft, QStringLiteral("grave"), QStringLiteral("`")},
            {Qt::Key_Space, QStringLiteral("space"), QStringLiteral("Space")}};
        for (int i = 0; i < 26; ++i) {
            // Qt's letter keys are consecutive, so offset i gives both the key and its letter: i =
            // 2 gives Key_C, stored "c", shown "C".
            const auto key = static_cast<Qt::Key>(Qt::Key_A + i);
            if (key == Qt::Key_W)
                continue; // closes the selected window
            const QChar letter(u'a' + i);
            list.push_back({key, QString(letter), QString(letter.toUpper())});
        }
        for (int i = 0; i < 10; ++i)
            list.push_back(
                {static_cast<Qt::Key>(Qt::Key_0 + i), QString::number(i), QString::number(i)});
        for (int i = 0; i < 12; ++i)
            list.push_back({static_cast<Qt::Key>(Qt::Key_F1 + i), QStringLiteral("f%1").arg(i + 1),
                            QStringLiteral("F%1").arg(i + 1)});
        return list;
    }();
    return names;
}

// Linear search of the static table. The returned pointer stays valid for the rest of the program.
const KeyName* keyName(Qt::Key key) {
    for (const auto& k : keyNames())
        if (k.key == key)
            return &k;
    return nullptr;
}

struct ModifierName {
    Qt::KeyboardModifier modifier;
    QLatin1StringView name;
};
constexpr std::array kModifierNames{ModifierName{Qt::AltModifier, QLatin1StringView("alt")},
                                    ModifierName{Qt::MetaModifier, QLatin1StringView("super")},
                                    ModifierName{Qt::ControlModifier, QLatin1StringView("ctrl")}};
} // namespace

bool isUsable(const TriggerKey& key) {
    const auto m = key.keyboardModifiers();
    // Exact equality, so any extra modifier fails. Alt+Shift+Tab, or Alt and Ctrl held together,
    // is not usable.
    const bool oneModifier =
        m == Qt::AltModifier || m == Qt::MetaModifier || m == Qt::ControlModifier;
    return oneModifier && keyName(key.key()) != nullptr;
}

QString toText(const TriggerKey& key) {
    if (!isUsable(key))
        return {};
    // isUsable has passed, so exactly one entry matches and keyName cannot return null here.
    for (const auto& m : kModifierNames)
        if (key.keyboardModifiers() == m.modifier)
            return m.name + QLatin1Char('+') + keyName(key.key())->name;
    return {};
}

std::optional<TriggerKey> fromText(const QString& text) {
    // Text longer than 32 characters is rejected before it is split.
    if (text.size() > 32)
        return std::nullopt;
    const QStringList parts = text.split(QLatin1Char('+'));
    // Requires exactly one '+': "alt+shift+tab" splits into three parts and is rejected.
    if (parts.size() != 2)
        return std::nullopt;
    const QString modifier = parts[0].trimmed().toLower();
    const QString key = parts[1].trimmed().toLower();
    // Stays empty when the modifier name matches none of the three. isUsable then rejects the
    // result, so "shift+tab" yields nullopt.
    Qt::KeyboardModifiers held;
    for (const auto& m : kModifierNames)
        if (modifier == m.name)
            held = m.modifier;
    for (const auto& k : keyNames())
        if (key == k.name) {
            const TriggerKey result(held, k.key);
            if (isUsable(result))
                return result;
        }
    return std::nullopt;
}

QString modifierLabel(const TriggerKey& key, const platform::Vocabulary& words) {
    const auto m = key.keyboardModifiers();
    if (m == Qt::AltModifier)
        return words.modifierKey;
    if (m == Qt::MetaModifier)
        return words.superKey;
    if (m == Qt::ControlModifier)
        return words.controlKey;
    return {};
}

QString keyLabel(const TriggerKey& key) {
    const KeyName* name = keyName(key.key());
    return name ? name->label : QString();
}

QString label(const TriggerKey& key, const platform::Vocabulary& words, bool compact) {
    if (!isUsable(key))
        return {};
    const QString modifier = modifierLabel(key, words);
    if (!compact)
        return modifier + QStringLiteral(" + ") + keyLabel(key);
    if (words.modifierGlyphs.size() == 3) {
        const auto m = key.keyboardModifiers();
        // Glyph indices follow the order Alt, Super, Ctrl. Without exactly three glyphs, the label
        // falls back to the "Alt+Tab" form below.
        const int glyph = m == Qt::AltModifier ? 0 : m == Qt::MetaModifier ? 1 : 2;
        return words.modifierGlyphs.at(glyph) + keyLabel(key);
    }
    return modifier + QLatin1Char('+') + keyLabel(key);
}

const std::vector<TriggerKey>& presets() {
    // kDefault comes first, followed by Super and Ctrl with Tab, and Alt with the key above Tab.
    static const std::vector<TriggerKey> list{kDefault, Qt::MetaModifier | Qt::Key_Tab,
                                              Qt::ControlModifier | Qt::Key_Tab,
                                              Qt::AltModifier | Qt::Key_QuoteLeft};
    return list;
}

const std::vector<TriggerKey>& applicationPresets() {
    static const std::vector<TriggerKey> list{kApplicationDefault,
                                              Qt::MetaModifier | Qt::Key_QuoteLeft,
                                              Qt::ControlModifier | Qt::Key_QuoteLeft};
    return list;
}

} // namespace kaleidra::trigger
