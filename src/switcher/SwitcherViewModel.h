#pragma once

#include "platform/Platform.h"
#include "switcher/CardTransform.h"
#include "switcher/KaleidraSection.h"
#include "switcher/NeonColorTheme.h"
#include "switcher/SwitcherSoundEffect.h"
#include "switcher/SwitcherStyle.h"

#include <QColor>
#include <QMatrix4x4>
#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <QtQmlIntegration/qqmlintegration.h>

class QQmlEngine;
class QJSEngine;

namespace kaleidra {

/// The interface state the overlay and the Studio share: the arrangement in use, the
/// Studio section and search text, the accent theme and switch sound (both kept in the
/// user defaults), and the preferences the Studio shows. Main thread only.
///
/// QML sees each choice as its display text (the raw value); C++ uses the enumerations.
class SwitcherViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString currentStyle READ currentStyleText WRITE setCurrentStyleText NOTIFY
                   currentStyleChanged)
    Q_PROPERTY(QString selectedSection READ selectedSectionText WRITE setSelectedSectionText NOTIFY
                   selectedSectionChanged)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    Q_PROPERTY(QString saveProblem READ saveProblem NOTIFY saveProblemChanged)
    Q_PROPERTY(QString neonTheme READ neonThemeText WRITE setNeonThemeText NOTIFY neonThemeChanged)
    Q_PROPERTY(
        QString soundEffect READ soundEffectText WRITE setSoundEffectText NOTIFY soundEffectChanged)
    Q_PROPERTY(
        QString defaultStyle READ defaultStyle WRITE setDefaultStyle NOTIFY defaultStyleChanged)
    Q_PROPERTY(QString shortcutKey READ shortcutKey WRITE setShortcutKey NOTIFY shortcutKeyChanged)
    /// Where the overlay opens, as the Preferences' picker shows it: the screen under the
    /// pointer, or the active window's.
    Q_PROPERTY(QString overlayScreen READ overlayScreenText WRITE setOverlayScreenText NOTIFY
                   overlayScreenChanged)
    Q_PROPERTY(QStringList allOverlayScreens READ allOverlayScreens CONSTANT)
    Q_PROPERTY(double cosmicAngle READ cosmicAngle CONSTANT)
    Q_PROPERTY(QColor primaryColor READ primaryColor NOTIFY neonThemeChanged)
    Q_PROPERTY(QColor secondaryColor READ secondaryColor NOTIFY neonThemeChanged)
    Q_PROPERTY(QVariantList gradientColors READ gradientColorList NOTIFY neonThemeChanged)
    Q_PROPERTY(QStringList allStyles READ allStyles CONSTANT)
    Q_PROPERTY(QStringList allThemes READ allThemes CONSTANT)
    Q_PROPERTY(QStringList allSoundEffects READ allSoundEffects CONSTANT)
    Q_PROPERTY(QStringList allSections READ allSections CONSTANT)

public:
    static constexpr const char* kNeonThemeKey = "com.kaleidra.neon_theme";
    static constexpr const char* kSoundEffectKey = "com.kaleidra.sound_effect";
    /// The arrangement each run starts on, as its display name.
    static constexpr const char* kDefaultStyleKey = "com.kaleidra.default_style";
    /// Stored as "pointer" or "active_window".
    static constexpr const char* kOverlayScreenKey = "com.kaleidra.overlay_screen";

    /// Reads the stored theme, sound and default arrangement once; the run starts on that
    /// arrangement.
    explicit SwitcherViewModel(const platform::Platform& platform, QObject* parent = nullptr);

    static SwitcherViewModel& shared();
    static SwitcherViewModel* create(QQmlEngine*, QJSEngine*);

    SwitcherStyle currentStyle() const { return currentStyle_; }
    void setCurrentStyle(SwitcherStyle style);
    KaleidraSection selectedSection() const { return selectedSection_; }
    void setSelectedSection(KaleidraSection section);
    const QString& searchText() const { return searchText_; }
    void setSearchText(const QString& text);
    NeonColorTheme neonTheme() const { return neonTheme_; }
    /// Publishes and stores the theme (stored even when it is the same).
    void setNeonTheme(NeonColorTheme theme);
    SwitcherSoundEffect soundEffect() const { return soundEffect_; }
    /// Publishes and stores the sound (stored even when it is the same).
    void setSoundEffect(SwitcherSoundEffect effect);
    const QString& defaultStyle() const { return defaultStyle_; }
    /// Stores a style's display name as the arrangement the next runs start on (text that
    /// names no style is ignored); the arrangement in use stays.
    void setDefaultStyle(const QString& style);
    const QString& shortcutKey() const { return shortcutKey_; }
    void setShortcutKey(const QString& text);
    /// Whether the overlay opens on the active window's screen, not the pointer's.
    bool opensOnActiveWindowScreen() const { return onActiveWindowScreen_; }
    void setOpensOnActiveWindowScreen(bool on);
    QString overlayScreenText() const;
    void setOverlayScreenText(const QString& text);
    static QStringList allOverlayScreens();
    /// Start angle of the conic gradients, in degrees.
    double cosmicAngle() const { return 45.0; }

    QString currentStyleText() const { return rawValue(currentStyle_); }
    /// Text that names no style is ignored; the same for the other text setters.
    void setCurrentStyleText(const QString& text);
    QString selectedSectionText() const { return rawValue(selectedSection_); }
    void setSelectedSectionText(const QString& text);
    QString neonThemeText() const { return rawValue(neonTheme_); }
    void setNeonThemeText(const QString& text);
    QString soundEffectText() const { return rawValue(soundEffect_); }
    void setSoundEffectText(const QString& text);

    QColor primaryColor() const { return kaleidra::primaryColor(neonTheme_); }
    QColor secondaryColor() const { return kaleidra::secondaryColor(neonTheme_); }
    QVariantList gradientColorList() const;
    QStringList allStyles() const;
    QStringList allThemes() const;
    QStringList allSoundEffects() const;
    QStringList allSections() const;

    /// Placement of a card in the current arrangement.
    Q_INVOKABLE kaleidra::CardTransform transform(int relativeIndex, int totalCount) const;
    /// Placement of a card in a named arrangement (the gallery previews every one).
    Q_INVOKABLE kaleidra::CardTransform transformFor(const QString& style, int relativeIndex,
                                                     int totalCount) const;
    Q_INVOKABLE QString styleIconName(const QString& style) const;
    Q_INVOKABLE QString styleDescription(const QString& style) const;
    Q_INVOKABLE QString sectionIconName(const QString& section) const;
    Q_INVOKABLE QString themeDisplayName(const QString& theme) const;
    Q_INVOKABLE QColor themePrimaryColor(const QString& theme) const;
    Q_INVOKABLE QString soundDisplayName(const QString& sound) const;
    /// The address of a soft shadow or glow image (see cardimages::halo()).
    Q_INVOKABLE QString haloSource(const QVariantList& colors, bool conic, qreal alpha, qreal width,
                                   qreal height, qreal corner, qreal blur) const;
    /// A card's placement as the matrix that draws it (see cardMatrix()).
    Q_INVOKABLE QMatrix4x4 cardMatrix(qreal tx, qreal ty, qreal scale, qreal rotationY,
                                      qreal rotationZ, qreal width, qreal height) const;
    /// The scale at which a card stage shows an arrangement (see stageFit()): the cards
    /// within `reach` of the selection, of the size a card is drawn at, keep clear of the
    /// stage's top and of `below` under its bottom edge.
    Q_INVOKABLE qreal stageFit(const QString& style, int totalCount, int reach, qreal width,
                               qreal height, qreal below) const;
    /// Plays the switch sound of the current choice (the Test Sound button, theme chips).
    Q_INVOKABLE void playSwitchSound() const;

    /// The last preference that could not be saved, in one line that says where; empty
    /// while every one was.
    QString saveProblem() const { return saveProblem_; }
    void setSaveProblem(const QString& problem);

signals:
    void saveProblemChanged();
    void currentStyleChanged();
    void selectedSectionChanged();
    void searchTextChanged();
    void neonThemeChanged();
    void soundEffectChanged();
    void defaultStyleChanged();
    void shortcutKeyChanged();
    void overlayScreenChanged();

private:
    QString saveProblem_;
    platform::UserDefaults& defaults_;
    const platform::Vocabulary& words_;
    SwitcherStyle currentStyle_ = SwitcherStyle::vortex3D;
    KaleidraSection selectedSection_ = KaleidraSection::switcher;
    QString searchText_;
    NeonColorTheme neonTheme_ = NeonColorTheme::crazyPulse;
    SwitcherSoundEffect soundEffect_ = SwitcherSoundEffect::tink;
    QString defaultStyle_ = QStringLiteral("Vortex 3D");
    QString shortcutKey_;
    bool onActiveWindowScreen_ = false;
};

} // namespace kaleidra
