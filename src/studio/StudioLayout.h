#pragma once

#include <QObject>
#include <QtQmlIntegration/qqmlintegration.h>

namespace kaleidra {

/// What the Studio's views compute in C++ rather than in QML.
class StudioLayout : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    /// Columns of the styles gallery for a grid this wide (see galleryColumnCount).
    Q_INVOKABLE int galleryColumns(double gridWidth) const;
};

} // namespace kaleidra
