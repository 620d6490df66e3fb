#include "input/TriggerShortcut.h"

#include <array>
#include <iterator>

namespace kaleidra::trigger {

namespace keys = platform::keys;
using platform::TriggerKey;

namespace {
struct KeyName {
    std::uint16_t code;
    QString name;  ///< as stored
    QString label; ///< as shown
};

const std::vector<KeyName>& keyNames() {
    static const std::vector<KeyName> names = [] {
        std::vector<KeyName> list{{keys::kTab, QStringLiteral("tab"), QStringLiteral("Tab")},
                                  {keys::kGrave, QStringLiteral("grave"), QStringLiteral("`")},
                                  {keys::kSpace, QStringLiteral("space"), QStringLiteral("Space")}};
        for (int i = 0; i < 26; ++i) {
            if (keys::kLetters[i] == keys::kW)
                continue; // closes the selected window
            const QChar letter(u'a' + i);
            list.push_back({keys::kLetters[i], QString(letter), QString(letter.toUpper())});
        }
        for (int i = 0; i < 10; ++i)
            list.push_back({keys::kDigits[i], QString::number(i), QString::number(i)});
        for (int i = 0; i < 12; ++i)
            list.push_back({keys::kFunctionKeys[i], QStringLiteral("f%1").arg(i + 1),
                            QStringLiteral("F%1").arg(i + 1)});
        return list;
    }();
    return names;
}

const KeyName* keyName(std::uint16_t code) {
    for (const auto& k : keyNames())
        if (k.code == code)
            return &k;
    return nullptr;
}

struct ModifierName {
    std::uint64_t flag;
    QLatin1StringView name;
};
constexpr std::array kModifierNames{ModifierName{keys::kOptionFlag, QLatin1StringView("alt")},
                                    ModifierName{keys::kCommandFlag, QLatin1StringView("super")},
                                    ModifierName{keys::kControlFlag, QLatin1StringView("ctrl")}};
} // namespace

bool isUsable(const TriggerKey& key) {
    const bool oneModifier = key.modifier == keys::kOptionFlag ||
                             key.modifier == keys::kCommandFlag ||
                             key.modifier == keys::kControlFlag;
    return oneModifier && keyName(key.keyCode) != nullptr;
}

QString toText(const TriggerKey& key) {
    if (!isUsable(key))
        return {};
    for (const auto& m : kModifierNames)
        if (m.flag == key.modifier)
            return m.name + QLatin1Char('+') + keyName(key.keyCode)->name;
    return {};
}

std::optional<TriggerKey> fromText(const QString& text) {
    if (text.size() > 32)
        return std::nullopt;
    const QStringList parts = text.split(QLatin1Char('+'));
    if (parts.size() != 2)
        return std::nullopt;
    const QString modifier = parts[0].trimmed().toLower();
    const QString key = parts[1].trimmed().toLower();
    TriggerKey result{0, 0};
    for (const auto& m : kModifierNames)
        if (modifier == m.name)
            result.modifier = m.flag;
    for (const auto& k : keyNames())
        if (key == k.name) {
            result.keyCode = k.code;
            if (isUsable(result))
                return result;
        }
    return std::nullopt;
}

QString modifierLabel(const TriggerKey& key, const platform::Vocabulary& words) {
    if (key.modifier == keys::kOptionFlag)
        return words.modifierKey;
    if (key.modifier == keys::kCommandFlag)
        return words.superKey;
    if (key.modifier == keys::kControlFlag)
        return words.controlKey;
    return {};
}

QString keyLabel(const TriggerKey& key) {
    const KeyName* name = keyName(key.keyCode);
    return name ? name->label : QString();
}

QString label(const TriggerKey& key, const platform::Vocabulary& words, bool compact) {
    if (!isUsable(key))
        return {};
    const QString modifier = modifierLabel(key, words);
    if (!compact)
        return modifier + QStringLiteral(" + ") + keyLabel(key);
    if (words.modifierGlyphs.size() == 3) {
        const int glyph = key.modifier == keys::kOptionFlag    ? 0
                          : key.modifier == keys::kCommandFlag ? 1
                                                               : 2;
        return words.modifierGlyphs.at(glyph) + keyLabel(key);
    }
    return modifier + QLatin1Char('+') + keyLabel(key);
}

const std::vector<TriggerKey>& presets() {
    static const std::vector<TriggerKey> list{kDefault,
                                              {keys::kCommandFlag, keys::kTab},
                                              {keys::kControlFlag, keys::kTab},
                                              {keys::kOptionFlag, keys::kGrave}};
    return list;
}

const std::vector<TriggerKey>& applicationPresets() {
    static const std::vector<TriggerKey> list{kApplicationDefault,
                                              {keys::kCommandFlag, keys::kGrave},
                                              {keys::kControlFlag, keys::kGrave}};
    return list;
}

} // namespace kaleidra::trigger
