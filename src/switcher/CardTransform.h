/*
 * Holds one card's placement as a plain value: three offsets, three rotations, scale, opacity,
 * drawing order and blur. Its read-only CONSTANT properties let QML read the fields, and
 * Q_DECLARE_METATYPE lets the value travel in a QVariant. A value is built whole through its
 * constructor and compared field by field.
 */
#pragma once

#include <QMetaType>
#include <QObject>

namespace kaleidra {

/// Where one card sits: offsets in points (x right, y down, z away is negative),
/// rotations in degrees, scale, opacity 0 … 1, drawing order and blur in points.
class CardTransform {
    // Q_GADGET gives property metadata without QObject, so the type stays copyable.
    Q_GADGET
    Q_PROPERTY(double translationX READ translationX CONSTANT)
    Q_PROPERTY(double translationY READ translationY CONSTANT)
    Q_PROPERTY(double translationZ READ translationZ CONSTANT)
    Q_PROPERTY(double rotationY READ rotationY CONSTANT)
    Q_PROPERTY(double rotationX READ rotationX CONSTANT)
    Q_PROPERTY(double rotationZ READ rotationZ CONSTANT)
    Q_PROPERTY(double scale READ scale CONSTANT)
    Q_PROPERTY(double opacity READ opacity CONSTANT)
    Q_PROPERTY(double zIndex READ zIndex CONSTANT)
    Q_PROPERTY(double blurRadius READ blurRadius CONSTANT)

public:
    // The default is the identity placement: no offset or turn, scale 1, fully opaque, order 0, no
    // blur.
    constexpr CardTransform() = default;
    // The rotations come Y, X, Z, not X, Y, Z; callers must pass them in that order.
    constexpr CardTransform(double translationX, double translationY, double translationZ,
                            double rotationY, double rotationX, double rotationZ, double scale,
                            double opacity, double zIndex, double blurRadius)
        : translationX_(translationX), translationY_(translationY), translationZ_(translationZ),
          rotationY_(rotationY), rotationX_(rotationX), rotationZ_(rotationZ), scale_(scale),
          opacity_(opacity), zIndex_(zIndex), blurRadius_(blurRadius) {}

    constexpr double translationX() const { return translationX_; }
    constexpr double translationY() const { return translationY_; }
    constexpr double translationZ() const { return translationZ_; }
    constexpr double rotationY() const { return rotationY_; }
    constexpr double rotationX() const { return rotationX_; }
    constexpr double rotationZ() const { return rotationZ_; }
    constexpr double scale() const { return scale_; }
    constexpr double opacity() const { return opacity_; }
    constexpr double zIndex() const { return zIndex_; }
    constexpr double blurRadius() const { return blurRadius_; }

    // Exact comparison of all ten doubles, with no tolerance.
    friend bool operator==(const CardTransform&, const CardTransform&) = default;

private:
    double translationX_ = 0;
    double translationY_ = 0;
    double translationZ_ = 0;
    double rotationY_ = 0;
    double rotationX_ = 0;
    double rotationZ_ = 0;
    // Scale and opacity start at 1, so a default transform draws the card unchanged.
    double scale_ = 1;
    double opacity_ = 1;
    double zIndex_ = 0;
    double blurRadius_ = 0;
};

} // namespace kaleidra

// Lets CardTransform be stored in QVariant.
Q_DECLARE_METATYPE(kaleidra::CardTransform)
