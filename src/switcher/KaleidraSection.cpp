/*
 * Maps each Studio section to its title, which is also its stored identity, and to its sidebar
 * symbol name. The reverse lookup matches a title exactly through caseWithRawValue over
 * kAllKaleidraSections.
 */
#include "switcher/KaleidraSection.h"

#include "switcher/RawValue.h"

namespace kaleidra {

QString rawValue(KaleidraSection section) {
    switch (section) {
    case KaleidraSection::switcher:
        return QStringLiteral("3D Switcher");
    case KaleidraSection::styles:
        return QStringLiteral("3D Arrangements");
    case KaleidraSection::windows:
        return QStringLiteral("Open Windows & Tabs");
    case KaleidraSection::settings:
        return QStringLiteral("Preferences");
    }
    // An empty title for any value outside the four cases.
    return {};
}

QString iconName(KaleidraSection section) {
    switch (section) {
    case KaleidraSection::switcher:
        return QStringLiteral("circle.hexagongrid.fill");
    case KaleidraSection::styles:
        return QStringLiteral("sparkles.rectangle.stack.fill");
    case KaleidraSection::windows:
        return QStringLiteral("macwindow.on.rectangle");
    case KaleidraSection::settings:
        return QStringLiteral("gearshape.fill");
    }
    // An empty name for any value outside the four cases.
    return {};
}

std::optional<KaleidraSection> kaleidraSectionFromRawValue(const QString& text) {
    return caseWithRawValue(text, kAllKaleidraSections);
}

} // namespace kaleidra
