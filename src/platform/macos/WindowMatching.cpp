#include "platform/macos/WindowMatching.h"

namespace kaleidra::platform::macos {

std::optional<qsizetype> matchWindowByTitle(const QStringList& titles, const QString& title) {
    if (titles.isEmpty())
        return std::nullopt;
    // An exact match wins over an earlier partial one ("Notes" must not raise
    // "Notes — draft").
    std::optional<qsizetype> partial;
    if (!title.isEmpty())
        for (qsizetype i = 0; i < titles.size(); ++i) {
            if (titles[i] == title)
                return i;
            if (!partial && !titles[i].isEmpty() &&
                (titles[i].contains(title) || title.contains(titles[i])))
                partial = i;
        }
    return partial.value_or(0);
}

} // namespace kaleidra::platform::macos
