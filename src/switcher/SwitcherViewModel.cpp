#include "switcher/SwitcherViewModel.h"

#include "switcher/CardImages.h"
#include "switcher/CardProjection.h"
#include "switcher/SoundEffectManager.h"

#include <QJSEngine>

namespace kaleidra {

SwitcherViewModel::SwitcherViewModel(const platform::Platform& platform, QObject* parent)
    : QObject(parent), defaults_(*platform.defaults), words_(*platform.words),
      shortcutKey_(words_.shortcutKey) {
    // Only a stored text that names a choice exactly (its case's name, or the display text
    // earlier versions stored) restores it; anything else keeps the default and writes
    // nothing. A choice read under its display text is stored again by its name.
    if (auto text = defaults_.string(QString::fromLatin1(kNeonThemeKey)))
        if (auto theme = storedChoice(*text, kAllNeonColorThemes))
            setNeonTheme(*theme);
    if (auto text = defaults_.string(QString::fromLatin1(kSoundEffectKey)))
        if (auto effect = storedChoice(*text, kAllSwitcherSoundEffects))
            setSoundEffect(*effect);
    onActiveWindowScreen_ =
        defaults_.string(QString::fromLatin1(kOverlayScreenKey)) == QLatin1String("active_window");
    if (auto text = defaults_.string(QString::fromLatin1(kDefaultStyleKey)))
        if (auto style = storedChoice(*text, kAllSwitcherStyles)) {
            defaultStyle_ = rawValue(*style);
            currentStyle_ = *style;
            if (*text != storedName(*style))
                defaults_.setString(QString::fromLatin1(kDefaultStyleKey), storedName(*style));
        }
}

namespace {
const QString kUnderThePointer = QStringLiteral("Under the Pointer");
const QString kOfTheActiveWindow = QStringLiteral("Of the Active Window");
} // namespace

void SwitcherViewModel::setOpensOnActiveWindowScreen(bool on) {
    defaults_.setString(QString::fromLatin1(kOverlayScreenKey),
                        on ? QStringLiteral("active_window") : QStringLiteral("pointer"));
    if (onActiveWindowScreen_ == on)
        return;
    onActiveWindowScreen_ = on;
    emit overlayScreenChanged();
}

QString SwitcherViewModel::overlayScreenText() const {
    return onActiveWindowScreen_ ? kOfTheActiveWindow : kUnderThePointer;
}

void SwitcherViewModel::setOverlayScreenText(const QString& text) {
    if (text == kUnderThePointer || text == kOfTheActiveWindow)
        setOpensOnActiveWindowScreen(text == kOfTheActiveWindow);
}

QStringList SwitcherViewModel::allOverlayScreens() {
    return {kUnderThePointer, kOfTheActiveWindow};
}

SwitcherViewModel& SwitcherViewModel::shared() {
    static auto* instance = new SwitcherViewModel(platform::Platform::current());
    return *instance;
}

SwitcherViewModel* SwitcherViewModel::create(QQmlEngine*, QJSEngine*) {
    auto* instance = &shared();
    QJSEngine::setObjectOwnership(instance, QJSEngine::CppOwnership);
    return instance;
}

void SwitcherViewModel::setCurrentStyle(SwitcherStyle style) {
    if (currentStyle_ == style)
        return;
    currentStyle_ = style;
    emit currentStyleChanged();
}

void SwitcherViewModel::setSelectedSection(KaleidraSection section) {
    if (selectedSection_ == section)
        return;
    selectedSection_ = section;
    emit selectedSectionChanged();
}

void SwitcherViewModel::setSearchText(const QString& text) {
    if (searchText_ == text)
        return;
    searchText_ = text;
    emit searchTextChanged();
}

void SwitcherViewModel::setNeonTheme(NeonColorTheme theme) {
    const bool changed = neonTheme_ != theme;
    neonTheme_ = theme;
    defaults_.setString(QString::fromLatin1(kNeonThemeKey), storedName(theme));
    if (changed)
        emit neonThemeChanged();
}

void SwitcherViewModel::setSoundEffect(SwitcherSoundEffect effect) {
    const bool changed = soundEffect_ != effect;
    soundEffect_ = effect;
    defaults_.setString(QString::fromLatin1(kSoundEffectKey), storedName(effect));
    if (changed)
        emit soundEffectChanged();
}

void SwitcherViewModel::setDefaultStyle(const QString& style) {
    const auto chosen = switcherStyleFromRawValue(style);
    if (!chosen)
        return;
    defaults_.setString(QString::fromLatin1(kDefaultStyleKey), storedName(*chosen));
    if (defaultStyle_ == style)
        return;
    defaultStyle_ = style;
    emit defaultStyleChanged();
}

void SwitcherViewModel::setShortcutKey(const QString& text) {
    if (shortcutKey_ == text)
        return;
    shortcutKey_ = text;
    emit shortcutKeyChanged();
}

void SwitcherViewModel::setCurrentStyleText(const QString& text) {
    if (auto style = switcherStyleFromRawValue(text))
        setCurrentStyle(*style);
}

void SwitcherViewModel::setSelectedSectionText(const QString& text) {
    if (auto section = kaleidraSectionFromRawValue(text))
        setSelectedSection(*section);
}

void SwitcherViewModel::setNeonThemeText(const QString& text) {
    if (auto theme = neonColorThemeFromRawValue(text))
        setNeonTheme(*theme);
}

void SwitcherViewModel::setSoundEffectText(const QString& text) {
    if (auto effect = switcherSoundEffectFromRawValue(text))
        setSoundEffect(*effect);
}

QVariantList SwitcherViewModel::gradientColorList() const {
    QVariantList list;
    for (const auto& color : gradientColors(neonTheme_))
        list << QVariant::fromValue(color);
    return list;
}

namespace {
template <typename Range> QStringList rawValues(const Range& all) {
    QStringList list;
    for (auto value : all)
        list << rawValue(value);
    return list;
}
} // namespace

QStringList SwitcherViewModel::allStyles() const { return rawValues(kAllSwitcherStyles); }
QStringList SwitcherViewModel::allThemes() const { return rawValues(kAllNeonColorThemes); }
QStringList SwitcherViewModel::allSoundEffects() const {
    return rawValues(kAllSwitcherSoundEffects);
}
QStringList SwitcherViewModel::allSections() const { return rawValues(kAllKaleidraSections); }

void SwitcherViewModel::playSwitchSound() const { SoundEffectManager::shared().playSwitchSound(); }

CardTransform SwitcherViewModel::transform(int relativeIndex, int totalCount) const {
    return kaleidra::transform(currentStyle_, relativeIndex, totalCount);
}

CardTransform SwitcherViewModel::transformFor(const QString& style, int relativeIndex,
                                              int totalCount) const {
    return kaleidra::transform(switcherStyleFromRawValue(style).value_or(currentStyle_),
                               relativeIndex, totalCount);
}

QString SwitcherViewModel::styleIconName(const QString& style) const {
    auto s = switcherStyleFromRawValue(style);
    return s ? iconName(*s) : QString();
}

QString SwitcherViewModel::styleDescription(const QString& style) const {
    auto s = switcherStyleFromRawValue(style);
    return s ? description(*s) : QString();
}

QString SwitcherViewModel::sectionIconName(const QString& section) const {
    auto s = kaleidraSectionFromRawValue(section);
    return s ? iconName(*s) : QString();
}

QString SwitcherViewModel::themeDisplayName(const QString& theme) const {
    auto t = neonColorThemeFromRawValue(theme);
    return t ? displayName(*t) : QString();
}

QColor SwitcherViewModel::themePrimaryColor(const QString& theme) const {
    auto t = neonColorThemeFromRawValue(theme);
    return t ? kaleidra::primaryColor(*t) : QColor();
}

QString SwitcherViewModel::haloSource(const QVariantList& colors, bool conic, qreal alpha,
                                      qreal width, qreal height, qreal corner, qreal blur) const {
    QList<QColor> list;
    for (const QVariant& c : colors)
        list << c.value<QColor>();
    const QSize size(qRound(width), qRound(height));
    return QStringLiteral("image://kaleidra/") +
           cardimages::haloId(size, qRound(corner), list, conic, alpha, blur);
}

qreal SwitcherViewModel::stageFit(const QString& style, int totalCount, int reach, qreal width,
                                  qreal height, qreal below) const {
    return kaleidra::stageFit(switcherStyleFromRawValue(style).value_or(currentStyle_), totalCount,
                              reach, kCardSize, QSizeF(width, height), below);
}

QMatrix4x4 SwitcherViewModel::cardMatrix(qreal tx, qreal ty, qreal scale, qreal rotationY,
                                         qreal rotationZ, qreal width, qreal height) const {
    return kaleidra::cardMatrix(tx, ty, scale, rotationY, rotationZ, QSizeF(width, height));
}

QString SwitcherViewModel::soundDisplayName(const QString& sound) const {
    auto s = switcherSoundEffectFromRawValue(sound);
    // The stored raw values stay the same everywhere; only the words shown differ.
    if (s == SwitcherSoundEffect::tink)
        return words_.tinkSoundName;
    if (s == SwitcherSoundEffect::systemClick)
        return words_.systemClickSoundName;
    return s ? rawValue(*s) : QString();
}

void SwitcherViewModel::setSaveProblem(const QString& problem) {
    if (problem == saveProblem_)
        return;
    saveProblem_ = problem;
    emit saveProblemChanged();
}

} // namespace kaleidra
