#pragma once

#include <QString>
#include <array>
#include <optional>

namespace kaleidra {

/// The case of an enumeration whose raw value (its stored display text) is exactly `text`;
/// nullopt for any other text. `rawValue(E)` must be declared for the enumeration.
template <typename E, std::size_t N>
std::optional<E> caseWithRawValue(const QString& text, const std::array<E, N>& allCases) {
    for (E value : allCases)
        if (rawValue(value) == text)
            return value;
    return std::nullopt;
}

} // namespace kaleidra
