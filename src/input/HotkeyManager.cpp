/*
 * Turns key events from three sources into the switcher's signals and into the window manager's
 * selection and typing: a keyboard tap that may consume keys, a global monitor, and a monitor of
 * Kaleidra's own windows. Each handler decides what a press means and posts the result through the
 * platform's dispatcher, and claim() stops a press reported by two sources from acting twice. The
 * main trigger and the per-application trigger are read from and written to the platform's
 * defaults, and are passed to the keyboard whenever they change. The tap prefers consuming keys;
 * when another program holds them it settles for listening, and a permission timer keeps retrying.
 * The desktop's own Alt+Tab can also be taken and given back, with a record of what was taken kept
 * in the defaults.
 */
#include "input/HotkeyManager.h"

#include "input/TriggerShortcut.h"
#include "windows/WindowManager.h"

#include <QGuiApplication>
#include <QJSEngine>
#include <QLoggingCategory>
#include <QUrl>
#include <cstdio>

namespace {
Q_LOGGING_CATEGORY(lcKeys, "kaleidra.keys")
} // namespace

namespace kaleidra {

using platform::KeyEvent;
using platform::KeyEventType;
using platform::TapDecision;

namespace {
/// One of the modifiers, the same each time for the same set.
Qt::KeyboardModifiers lowestModifier(Qt::KeyboardModifiers modifiers) {
    // bits & -bits keeps the lowest set bit. Alt+Ctrl (0x08000000 | 0x04000000) gives Ctrl
    // (0x04000000), and the same set of modifiers always gives the same single modifier.
    const auto bits = modifiers.toInt();
    return Qt::KeyboardModifiers::fromInt(bits & -bits);
}

bool hasShift(Qt::KeyboardModifiers modifiers) { return modifiers.testFlag(Qt::ShiftModifier); }
// The shared instance: made on first use by shared(), replaced by setShared(), and cleared by the
// destructor of the one installed.
HotkeyManager* installedShared = nullptr;
} // namespace

HotkeyManager::HotkeyManager(const platform::Platform& platform, WindowManager& windows,
                             std::function<bool()> isOverlayVisible, QObject* parent)
    : QObject(parent), platform_(platform), windows_(&windows),
      isOverlayVisible_(std::move(isOverlayVisible)),
      runningBundlePath_(platform.workspace->currentApplicationPath()),
      isInstalled_(platform.workspace->isRunningFromInstallLocation()),
      canOpenTriggerSettings_(platform.workspace->canOpenTriggerSettings()) {
    // The stored triggers; what names none leaves the default (and the stored text as it is).
    trigger_ = trigger::kDefault;
    // Start from the defaults; each stored text below overrides them only when it names a key.
    applicationTrigger_ = trigger::kApplicationDefault;
    auto& defaults = *platform_.defaults;
    if (const auto text = defaults.string(QString::fromLatin1(kTriggerKey)))
        if (const auto key = trigger::fromText(*text))
            trigger_ = *key;
    // The application trigger may also be stored as kOffText, compared trimmed and in any case,
    // which turns it off.
    if (const auto text = defaults.string(QString::fromLatin1(kApplicationTriggerKey))) {
        if (text->trimmed().compare(QLatin1String(kOffText), Qt::CaseInsensitive) == 0)
            applicationTrigger_.reset();
        else if (const auto key = trigger::fromText(*text))
            applicationTrigger_ = *key;
    }
    // The two triggers are never equal: a stored application trigger that matches the main one is
    // dropped.
    if (applicationTrigger_ == trigger_)
        applicationTrigger_.reset();
    altTabDesktop_ = platform_.desktopKeys ? platform_.desktopKeys->desktop() : QString();
    // Publishes the permissions and the path through the dispatcher, so listeners hear them after
    // construction has finished.
    checkAccessibility();
}

HotkeyManager::~HotkeyManager() {
    // The timer's generation moves on first, so a tick already queued does nothing. Then the tap
    // and the monitors are removed. Callbacks still queued hold QPointers and find the manager
    // gone.
    stopPermissionTimer();
    stopListening();
    if (installedShared == this)
        installedShared = nullptr;
}

HotkeyManager& HotkeyManager::shared() {
    // Made from Platform::current(), so Platform::install must have run first.
    if (!installedShared)
        installedShared = new HotkeyManager(platform::Platform::current(), WindowManager::shared());
    return *installedShared;
}

void HotkeyManager::setShared(HotkeyManager* manager) { installedShared = manager; }

void HotkeyManager::relaunchApp() { emit relaunchRequested(); }

void HotkeyManager::moveToApplicationsAndRelaunch() { emit installRequested(); }

HotkeyManager* HotkeyManager::create(QQmlEngine*, QJSEngine*) {
    auto* instance = &shared();
    // QML singleton factory: the shared instance is marked C++-owned, so the QML engine never
    // deletes it.
    QJSEngine::setObjectOwnership(instance, QJSEngine::CppOwnership);
    return instance;
}

void HotkeyManager::setOverlayVisibleQuery(std::function<bool()> query) {
    isOverlayVisible_ = std::move(query);
}

// False while no query has been set.
bool HotkeyManager::overlayVisible() const { return isOverlayVisible_ && isOverlayVisible_(); }

// ---- the triggers ----------------------------------------------------------------------

QString HotkeyManager::triggerLabel() const { return trigger::label(trigger_, *platform_.words); }

QString HotkeyManager::triggerNote() const {
    // The default has the platform's own note; any other trigger gets a sentence built from its
    // modifier label and key label.
    if (trigger_ == trigger::kDefault)
        return platform_.words->shortcutNote;
    return QStringLiteral("Hold %1 and press %2 to cycle windows with 0ms delay.")
        .arg(trigger::modifierLabel(trigger_, *platform_.words), trigger::keyLabel(trigger_));
}

QString HotkeyManager::namingTrigger(const QString& text) const {
    // Rewrites help text written for the default trigger. Both forms of the default's label (the
    // call with true asks for the other form) are replaced by the current trigger's. For the
    // default itself the text comes back unchanged.
    if (trigger_ == trigger::kDefault)
        return text;
    const auto& words = *platform_.words;
    QString named = text;
    named.replace(trigger::label(trigger::kDefault, words), trigger::label(trigger_, words));
    named.replace(trigger::label(trigger::kDefault, words, true),
                  trigger::label(trigger_, words, true));
    return named;
}

QStringList HotkeyManager::triggerChoices() const {
    QStringList labels;
    for (const auto& key : trigger::presets())
        labels << trigger::label(key, *platform_.words);
    // A recorded trigger that matches no preset is added, so the choice list can show what is in
    // use.
    if (!labels.contains(triggerLabel()))
        labels << triggerLabel(); // recorded
    return labels;
}

QString HotkeyManager::applicationTriggerLabel() const {
    return applicationTrigger_ ? trigger::label(*applicationTrigger_, *platform_.words)
                               : QString::fromLatin1(kOffLabel);
}

QStringList HotkeyManager::applicationTriggerChoices() const {
    QStringList labels;
    for (const auto& key : trigger::applicationPresets())
        labels << trigger::label(key, *platform_.words);
    labels << QString::fromLatin1(kOffLabel);
    return labels;
}

void HotkeyManager::chooseTrigger(const QString& label) {
    // A label that matches no preset changes nothing.
    for (const auto& key : trigger::presets())
        if (trigger::label(key, *platform_.words) == label)
            setTrigger(key);
}

void HotkeyManager::chooseApplicationTrigger(const QString& label) {
    if (label == QLatin1String(kOffLabel))
        setApplicationTrigger(std::nullopt);
    for (const auto& key : trigger::applicationPresets())
        if (trigger::label(key, *platform_.words) == label)
            setApplicationTrigger(key);
}

void HotkeyManager::setTrigger(platform::TriggerKey key) {
    // Unusable keys are ignored. Choosing the application trigger's key as the main trigger turns
    // the application trigger off. Both triggers are stored even when unchanged, but the keys are
    // taken anew only on a change.
    if (!trigger::isUsable(key))
        return;
    const bool changed = key != trigger_;
    trigger_ = key;
    if (applicationTrigger_ == trigger_)
        applicationTrigger_.reset();
    storeTriggers();
    if (changed)
        retakeTriggerKeys();
    // Alt+Tab taken from the desktop goes back to it once Kaleidra uses another trigger.
    if (changed && trigger_ != trigger::kDefault && isAltTabTaken())
        giveAltTabBack();
}

// ---- the desktop's own Alt+Tab --------------------------------------------------------

bool HotkeyManager::isAltTabTaken() const {
    // Taken means a non-empty record stored under kTakenAltTabKey; it counts only where the
    // platform has desktop keys.
    const auto record = platform_.defaults->string(QString::fromLatin1(kTakenAltTabKey));
    return platform_.desktopKeys && record && !record->isEmpty();
}

bool HotkeyManager::canTakeAltTab() const {
    // Offered only when a known desktop's window manager holds the keys, the trigger is the
    // default, and nothing has been taken yet.
    return !altTabDesktop_.isEmpty() && triggerHolder_ && triggerHolder_->windowManager &&
           trigger_ == trigger::kDefault && !isAltTabTaken();
}

void HotkeyManager::takeAltTab() {
    if (!platform_.desktopKeys || isAltTabTaken())
        return;
    const auto taken = platform_.desktopKeys->take();
    // Any error is published either way. An empty record means nothing was taken, so nothing is
    // stored and no retry is scheduled.
    altTabProblem_ = taken.error;
    if (!taken.record.isEmpty())
        platform_.defaults->setString(QString::fromLatin1(kTakenAltTabKey),
                                      QString::fromUtf8(taken.record));
    emit permissionsChanged();
    if (taken.record.isEmpty())
        return;
    // The window manager lets go of the keys as it reads its settings again: try soon, and
    // then as the timer does.
    QPointer<HotkeyManager> self(this);
    // Two tries, at 0.3 s and at 1 s, replace the listening tap with a consuming one if the window
    // manager has let go by then. Each try first checks that the manager still exists and still
    // only listens.
    for (double delay : {0.3, 1.0})
        platform_.dispatcher->asyncAfter(delay, [self] {
            if (self && self->triggerHolder_ && self->eventTap_ &&
                self->tapOption_ == platform::TapOption::ListenOnly)
                self->retakeTrigger();
        });
}

void HotkeyManager::giveAltTabBack() {
    if (!isAltTabTaken())
        return;
    const QString record =
        platform_.defaults->string(QString::fromLatin1(kTakenAltTabKey)).value_or(QString());
    // Let go of the keys first, so that the window manager can take them as it reads its
    // settings; listening resumes once it has.
    const bool holding = trigger_ == trigger::kDefault && eventTap_;
    if (holding) {
        stopPermissionTimer();
        tearDownEventTap();
    }
    // The stored record is handed back as UTF-8, exactly as takeAltTab stored it.
    const auto given = platform_.desktopKeys->giveBack(record.toUtf8());
    altTabProblem_ = given.error;
    // Kept while another try may put back more: what the user had is never dropped.
    if (!given.tryAgain)
        platform_.defaults->setString(QString::fromLatin1(kTakenAltTabKey), QString());
    emit permissionsChanged();
    if (holding) {
        QPointer<HotkeyManager> self(this);
        // After kGiveBackSeconds the tap is set up again, unless something has already made one.
        platform_.dispatcher->asyncAfter(kGiveBackSeconds, [self] {
            if (self && !self->eventTap_)
                self->startListening();
        });
    }
}

void HotkeyManager::setApplicationTrigger(std::optional<platform::TriggerKey> key) {
    // nullopt turns the application trigger off. A key that is unusable or equal to the main
    // trigger is refused and nothing changes.
    if (key && (!trigger::isUsable(*key) || *key == trigger_))
        return;
    const bool changed = key != applicationTrigger_;
    applicationTrigger_ = key;
    storeTriggers();
    if (changed)
        retakeTriggerKeys();
}

void HotkeyManager::storeTriggers() {
    auto& defaults = *platform_.defaults;
    // Both triggers are written each time, with off as kOffText, so the constructor reads back
    // exactly this pair.
    defaults.setString(QString::fromLatin1(kTriggerKey), trigger::toText(trigger_));
    defaults.setString(QString::fromLatin1(kApplicationTriggerKey),
                       applicationTrigger_ ? trigger::toText(*applicationTrigger_)
                                           : QString::fromLatin1(kOffText));
    emit triggersChanged();
}

void HotkeyManager::retakeTriggerKeys() {
    // A switch under way ends first: its keys are the old ones.
    isOptionHeld_ = false;
    // heldModifier_ goes back to the main trigger's modifiers, the value that optionChanged
    // compares against until the next press.
    heldModifier_ = trigger_.keyboardModifiers();
    tellTriggerKeys();
    // Only when a tap already exists: setupEventTap replaces it and passes the keys on. The timer
    // restarts when another program holds the keys and the timer is not running.
    if (eventTap_) {
        setupEventTap();
        if (triggerHolder_ && !permissionTimerRunning_)
            startPermissionTimer();
    }
}

void HotkeyManager::tellTriggerKeys() {
    // The main trigger comes first, then the application trigger when there is one.
    std::vector<platform::TriggerKey> triggers{trigger_};
    if (applicationTrigger_)
        triggers.push_back(*applicationTrigger_);
    platform_.keyboard->setTriggerKeys(std::move(triggers));
}

void HotkeyManager::recordTrigger() {
    if (recordingTrigger_)
        return;
    recordingTrigger_ = true;
    emit triggersChanged();
}

void HotkeyManager::stopRecordingTrigger() {
    if (!recordingTrigger_)
        return;
    recordingTrigger_ = false;
    emit triggersChanged();
}

bool HotkeyManager::record(const KeyEvent& event) {
    // Only presses made while recording count. The key keeps only the trigger modifiers of the
    // press. Plain Escape cancels recording. A press already claimed by another source still
    // returns true, so that source swallows it too.
    if (!recordingTrigger_ || event.type != KeyEventType::Press)
        return false;
    if (!claim(event))
        return true;
    const platform::TriggerKey key(event.modifiers & platform::kTriggerModifiers, event.key);
    const bool giveUp = event.key == Qt::Key_Escape && key.keyboardModifiers() == Qt::NoModifier;
    if (!giveUp && !trigger::isUsable(key))
        return true; // still recording: a key alone, or one a trigger cannot use
    // After the key's own handling: the keys are taken anew outside of it.
    QPointer<HotkeyManager> self(this);
    platform_.dispatcher->async([self, key, giveUp] {
        if (!self)
            return;
        self->stopRecordingTrigger();
        if (!giveUp)
            self->setTrigger(key);
    });
    return true;
}

Qt::KeyboardModifiers HotkeyManager::triggerModifiers() const {
    return trigger_.keyboardModifiers() |
           (applicationTrigger_ ? applicationTrigger_->keyboardModifiers() : Qt::NoModifier);
}

bool HotkeyManager::isPress(const platform::TriggerKey& key, const KeyEvent& event) const {
    // A press counts when its key matches and either the trigger's modifier is in the event, or
    // that modifier is the one being held (or was pressed less than kOptionGraceSeconds ago). For
    // example, with Alt held a moment ago, a Tab event carrying no modifier bits still counts as
    // Alt+Tab.
    if (event.type != KeyEventType::Press || event.key != key.key())
        return false;
    if (event.modifiers & key.keyboardModifiers())
        return true;
    return heldModifier_ == key.keyboardModifiers() &&
           (isOptionHeld_ || elapsedSinceOptionPress() < kOptionGraceSeconds);
}

bool HotkeyManager::postTrigger(const KeyEvent& event) {
    // Shift reverses the direction: Shift plus the trigger posts Previous or ApplicationPrevious.
    // The main trigger is tested first, so when both triggers match a press only the main one
    // fires.
    const bool back = hasShift(event.modifiers);
    if (isPress(trigger_, event)) {
        isOptionHeld_ = true;
        heldModifier_ = trigger_.keyboardModifiers();
        post(back ? Trigger::Previous : Trigger::Toggle, event);
        return true;
    }
    if (applicationTrigger_ && isPress(*applicationTrigger_, event)) {
        isOptionHeld_ = true;
        heldModifier_ = applicationTrigger_->keyboardModifiers();
        post(back ? Trigger::ApplicationPrevious : Trigger::ApplicationNext, event);
        return true;
    }
    return false;
}

bool HotkeyManager::postTyping(const KeyEvent& event) {
    // Printable text only, never with Ctrl or Super (those are shortcuts, not typing).
    if (event.text.isEmpty() || (event.modifiers & (Qt::ControlModifier | Qt::MetaModifier)))
        return false;
    // Surrogate halves are let through the printable test, so characters outside the Basic
    // Multilingual Plane, which arrive as pairs, are accepted.
    for (const QChar c : event.text)
        if (!c.isPrint() && !c.isSurrogate())
            return false;
    // A press already claimed by another source is reported as handled but types nothing.
    if (!claim(event))
        return true;
    QPointer<WindowManager> windows = windows_;
    platform_.dispatcher->async([windows, text = event.text] {
        if (windows)
            windows->typeText(text);
    });
    return true;
}

void HotkeyManager::postCloseOrEdit(const KeyEvent& event) {
    // With no typed filter, W, Delete and Backspace close the selected window. With a filter, W
    // types into it and the other keys erase one character.
    if (!windows_ || windows_->typedText().isEmpty()) {
        post(Trigger::Close, event);
        return;
    }
    if (event.key == Qt::Key_W) {
        postTyping(event);
        return;
    }
    if (!claim(event))
        return;
    QPointer<WindowManager> windows = windows_;
    platform_.dispatcher->async([windows] {
        if (windows)
            windows->eraseTypedCharacter();
    });
}

double HotkeyManager::elapsedSinceOptionPress() const {
    // Infinity until the first press, so no grace comparison can pass.
    if (!lastOptionPressTime_)
        return std::numeric_limits<double>::infinity();
    return platform_.clock->now() - *lastOptionPressTime_;
}

// ---- listening ----------------------------------------------------------------------

void HotkeyManager::startListening() {
    // Starts from nothing: the tap and the monitors are removed, permissions are checked again,
    // and then the tap and the monitors are made afresh.
    stopListening();
    checkAccessibility();
    setupEventTap();
    if (!globalMonitor_)
        setupGlobalMonitor();
    if (!localMonitor_)
        setupLocalMonitor();
}

void HotkeyManager::stopListening() {
    tearDownEventTap();
    if (globalMonitor_) {
        platform_.keyboard->removeMonitor(*globalMonitor_);
        globalMonitor_.reset();
    }
    if (localMonitor_) {
        platform_.keyboard->removeMonitor(*localMonitor_);
        localMonitor_.reset();
    }
}

void HotkeyManager::setupEventTap() {
    using platform::TapOption;
    tearDownEventTap();
    QPointer<HotkeyManager> self(this);
    auto callback = [self](const KeyEvent& event) {
        return self ? self->handleTapEvent(event) : TapDecision::Pass;
    };
    // Prefer a tap that may consume keys; settle for one that only listens.
    tellTriggerKeys();
    for (const TapOption option : {TapOption::Default, TapOption::ListenOnly}) {
        if (auto tap = platform_.keyboard->createTap(option, callback)) {
            eventTap_ = tap;
            tapOption_ = option;
            isListenOnly_ = option == TapOption::ListenOnly;
            platform_.keyboard->enableTap(*tap, true);
            // Settled for listening: perhaps because another program holds the keys.
            setTriggerHolder(option == TapOption::Default
                                 ? std::nullopt
                                 : platform_.keyboard->triggerHeldElsewhere());
            postPublish(true, std::nullopt, true, std::nullopt);
            return;
        }
    }
    // No tap could be made: whoever holds the keys is recorded, and the tap is published as
    // inactive.
    setTriggerHolder(platform_.keyboard->triggerHeldElsewhere());
    postPublish(std::nullopt, std::nullopt, false, std::nullopt);
}

void HotkeyManager::setTriggerHolder(std::optional<platform::TriggerHolder> holder) {
    // A holder with the same name, the same instructions and the same namesEveryTrigger counts as
    // no change and returns early, so repeated retries do not emit again. A new holder starts the
    // timer if it is not running, and the desktop's name is read again.
    const bool same = holder.has_value() == triggerHolder_.has_value() &&
                      (!holder || (holder->name == triggerHolder_->name &&
                                   holder->howToFree == triggerHolder_->howToFree &&
                                   holder->namesEveryTrigger == triggerHolder_->namesEveryTrigger));
    if (same)
        return;
    triggerHolder_ = std::move(holder);
    altTabDesktop_ = platform_.desktopKeys ? platform_.desktopKeys->desktop() : QString();
    if (triggerHolder_ && !permissionTimerRunning_)
        startPermissionTimer(); // tries again until the keys are free
    QPointer<HotkeyManager> self(this);
    // permissionsChanged is emitted later through the dispatcher, not from inside this call.
    platform_.dispatcher->async([self] {
        if (self)
            emit self->permissionsChanged();
    });
}

QString HotkeyManager::triggerHolder() const {
    // Empty when nothing holds the keys; a holder without a name is shown with the platform's word
    // for another program.
    if (!triggerHolder_)
        return {};
    return triggerHolder_->name.isEmpty() ? platform_.words->anotherProgram : triggerHolder_->name;
}

QString HotkeyManager::triggerHelp() const {
    if (!triggerHolder_ || triggerHolder_->howToFree.isEmpty())
        return {};
    // The program's own steps name its Alt+Tab (unless they follow the trigger); for another
    // trigger, the general advice.
    if (trigger_ == trigger::kDefault || triggerHolder_->namesEveryTrigger)
        return triggerHolder_->howToFree;
    return QStringLiteral("Turn off the %1 binding in your window manager's keyboard settings.")
        .arg(trigger::label(trigger_, *platform_.words, true));
}

void HotkeyManager::retakeTrigger() {
    using platform::TapOption;
    QPointer<HotkeyManager> self(this);
    auto callback = [self](const KeyEvent& event) {
        return self ? self->handleTapEvent(event) : TapDecision::Pass;
    };
    auto tap = platform_.keyboard->createTap(TapOption::Default, callback);
    if (!tap) {
        setTriggerHolder(platform_.keyboard->triggerHeldElsewhere());
        return;
    }
    // The keys are free: the consuming tap takes over from the listening one.
    if (eventTap_) {
        platform_.keyboard->enableTap(*eventTap_, false);
        platform_.keyboard->removeTap(*eventTap_);
    }
    eventTap_ = tap;
    tapOption_ = TapOption::Default;
    isListenOnly_ = false;
    platform_.keyboard->enableTap(*tap, true);
    setTriggerHolder(std::nullopt);
    postPublish(true, std::nullopt, true, std::nullopt);
}

void HotkeyManager::tearDownEventTap() {
    // Nothing happens without a tap; after removing one, the tap is published as inactive.
    if (!eventTap_)
        return;
    platform_.keyboard->enableTap(*eventTap_, false);
    platform_.keyboard->removeTap(*eventTap_);
    eventTap_.reset();
    postPublish(std::nullopt, std::nullopt, false, std::nullopt);
}

void HotkeyManager::setupGlobalMonitor() {
    QPointer<HotkeyManager> self(this);
    globalMonitor_ = platform_.keyboard->addGlobalMonitor([self](const KeyEvent& event) {
        if (self)
            self->handleGlobalEvent(event);
    });
}

void HotkeyManager::setupLocalMonitor() {
    QPointer<HotkeyManager> self(this);
    localMonitor_ = platform_.keyboard->addLocalMonitor([self](const KeyEvent& event) {
        return self ? self->handleLocalEvent(event) : TapDecision::Pass;
    });
}

// ---- the three sources ----------------------------------------------------------------

TapDecision HotkeyManager::handleTapEvent(const KeyEvent& event) {
    if (event.type == KeyEventType::TapDisabled) {
        // A tap that the system disabled is switched back on at once.
        if (eventTap_)
            platform_.keyboard->enableTap(*eventTap_, true);
        return TapDecision::Pass;
    }
    // A listening tap can only pass keys on. taken is Consume only for a consuming tap, and each
    // handled case below returns taken rather than Consume.
    const TapDecision taken = isListenOnly_ ? TapDecision::Pass : TapDecision::Consume;

    if (event.type == KeyEventType::Press) {
        if (record(event))
            return taken;
        // The triggers come before the visibility test: they are what opens the overlay.
        if (postTrigger(event))
            return taken;
        if (!overlayVisible())
            return TapDecision::Pass;
        switch (event.key) {
        case Qt::Key_W:
        case Qt::Key_Delete:
        case Qt::Key_Backspace:
            postCloseOrEdit(event);
            return taken;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            post(Trigger::Select, event);
            return taken;
        case Qt::Key_Escape:
            post(Trigger::Dismiss, event);
            return taken;
        case Qt::Key_Left:
            postSelectionMove(false, event);
            return taken;
        case Qt::Key_Right:
            postSelectionMove(true, event);
            return taken;
        default:
            // Keys that are not typing go on to the other programs.
            return postTyping(event) ? taken : TapDecision::Pass;
        }
    }
    // Modifier changes are never consumed; here they also set the press time.
    if (event.type == KeyEventType::ModifiersChanged)
        optionChanged(event, true);
    return TapDecision::Pass;
}

void HotkeyManager::handleGlobalEvent(const KeyEvent& event) {
    if (event.type == KeyEventType::ModifiersChanged) {
        optionChanged(event, true);
        return;
    }
    // This source hears keys but cannot stop them. It handles modifiers and triggers, and a W or
    // delete key that closes the selected window while the trigger's modifier is held or was just
    // pressed.
    if (event.type != KeyEventType::Press || postTrigger(event))
        return;
    const bool held = (event.modifiers & heldModifier_) || isOptionHeld_ ||
                      elapsedSinceOptionPress() < kOptionGraceSeconds;
    if (held && (event.key == Qt::Key_W || platform::isDeleteKey(event.key)))
        post(Trigger::Close, event);
}

namespace {
/// Whether the keyboard focus is in an open popup of ours (a drop-down's list, a menu), or on
/// a control whose popup is open.
bool ownMenuHasKeys() {
    // A core program (no GUI) has no focus: qGuiApp is only valid in a GUI application.
    auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    QObject* focus = gui ? gui->focusObject() : nullptr;
    // Walks up from the focus object through each object's parent property. An ancestor that is a
    // QQuickPopupItem, or one whose popup is opened, means one of our popups has the keys.
    for (QObject* o = focus; o; o = o->property("parent").value<QObject*>()) {
        if (o->inherits("QQuickPopupItem"))
            return true;
        if (auto* popup = o->property("popup").value<QObject*>();
            popup && popup->property("opened").toBool())
            return true;
    }
    return false;
}
} // namespace

TapDecision HotkeyManager::handleLocalEvent(const KeyEvent& event) {
    if (event.type == KeyEventType::ModifiersChanged) {
        // The press time is the tap's and the global monitor's.
        optionChanged(event, false);
        return TapDecision::Pass;
    }
    if (event.type != KeyEventType::Press)
        return TapDecision::Pass;
    // A press made while recording is consumed here as well.
    if (record(event))
        return TapDecision::Consume;

    // An open drop-down or menu of ours has the keys: Escape closes it, Return picks.
    if (ownMenuHasKeys())
        return TapDecision::Pass;

    // Typing into Kaleidra's own text fields is never intercepted; Escape leaves the field.
    if (platform_.keyboard->isTextInputFocused()) {
        if (event.key == Qt::Key_Escape) {
            platform_.keyboard->clearTextInputFocus();
            return TapDecision::Consume;
        }
        return TapDecision::Pass;
    }

    // Moves the selection at once, with a haptic when the platform has haptics, rather than
    // through the dispatcher as postSelectionMove does.
    auto moveSelection = [&](bool forward) {
        if (!claim(event))
            return;
        if (platform_.haptics)
            platform_.haptics->perform(platform::HapticPattern::Alignment);
        if (windows_) {
            if (forward)
                windows_->selectNext();
            else
                windows_->selectPrevious();
        }
    };
    // With its modifier, a trigger is the tap's or the global monitor's.
    const bool triggerPress =
        (event.key == trigger_.key() && (event.modifiers & trigger_.keyboardModifiers())) ||
        (applicationTrigger_ && event.key == applicationTrigger_->key() &&
         (event.modifiers & applicationTrigger_->keyboardModifiers()));
    // Consumed without acting; the tap or the global monitor, which see the same press, post it.
    if (triggerPress)
        return TapDecision::Consume;
    switch (event.key) {
    case Qt::Key_W:
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
        postCloseOrEdit(event);
        return TapDecision::Consume;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        post(Trigger::Select, event);
        return TapDecision::Consume;
    case Qt::Key_Tab:
        // Tab moves forward, Shift+Tab moves back.
        moveSelection(!hasShift(event.modifiers));
        return TapDecision::Consume;
    case Qt::Key_Escape:
        post(Trigger::Dismiss, event);
        return TapDecision::Consume;
    case Qt::Key_Left:
        moveSelection(false);
        return TapDecision::Consume;
    case Qt::Key_Right:
        moveSelection(true);
        return TapDecision::Consume;
    default:
        // Only the overlay filters by what is typed; the Studio has its search field.
        return overlayVisible() && postTyping(event) ? TapDecision::Consume : TapDecision::Pass;
    }
}

void HotkeyManager::optionChanged(const KeyEvent& event, bool updatePressTime) {
    // While a switch is under way only its own modifier counts; before, any trigger's.
    const Qt::KeyboardModifiers down = event.modifiers & triggerModifiers();
    if (isOptionHeld_ ? (event.modifiers & heldModifier_) != Qt::NoModifier
                      : down != Qt::NoModifier) {
        if (!isOptionHeld_)
            heldModifier_ = (down & trigger_.keyboardModifiers()) ? trigger_.keyboardModifiers()
                                                                  : lowestModifier(down);
        isOptionHeld_ = true;
        if (updatePressTime)
            lastOptionPressTime_ = platform_.clock->now();
        return;
    }
    // On release, Released is posted when a switch was under way or the overlay is showing, so
    // that letting go of the modifier commits the switch.
    const bool wasHeld = isOptionHeld_;
    const bool visible = overlayVisible();
    isOptionHeld_ = false;
    if (wasHeld || visible)
        post(Trigger::Released, event);
}

// ---- posting --------------------------------------------------------------------------

bool HotkeyManager::claim(const KeyEvent& event) {
    // Events without a timestamp cannot be told apart, so they always pass.
    if (event.timestamp == 0)
        return true; // nothing to recognise the press by
    // A press is identified by its type, key and timestamp, kept in a ring of
    // recentPresses_.size() slots. The second source to report the same press gets false. Once the
    // ring wraps, the oldest id is overwritten.
    const PressId id{event.type, event.key, event.timestamp};
    for (const auto& seen : recentPresses_)
        if (seen == id)
            return false;
    recentPresses_[nextPressSlot_] = id;
    nextPressSlot_ = (nextPressSlot_ + 1) % recentPresses_.size();
    return true;
}

// Signals are emitted later through the dispatcher, outside the key callback. ApplicationNext and
// ApplicationPrevious share one signal, which gets true for next.
void HotkeyManager::post(Trigger trigger, const KeyEvent& event) {
    if (!claim(event))
        return;
    QPointer<HotkeyManager> self(this);
    platform_.dispatcher->async([self, trigger] {
        if (!self)
            return;
        switch (trigger) {
        case Trigger::Toggle:
            emit self->toggleRequested();
            break;
        case Trigger::Previous:
            emit self->previousRequested();
            break;
        case Trigger::Released:
            emit self->modifierReleased();
            break;
        case Trigger::Select:
            emit self->selectRequested();
            break;
        case Trigger::Dismiss:
            emit self->dismissRequested();
            break;
        case Trigger::Close:
            emit self->closeRequested();
            break;
        case Trigger::ApplicationNext:
        case Trigger::ApplicationPrevious:
            emit self->applicationWindowsRequested(trigger == Trigger::ApplicationNext);
            break;
        }
    });
}

void HotkeyManager::postSelectionMove(bool forward, const KeyEvent& event) {
    // Claims the press like post(), then moves the window manager's selection through the
    // dispatcher, if the manager still exists.
    if (!claim(event))
        return;
    QPointer<WindowManager> windows = windows_;
    platform_.dispatcher->async([windows, forward] {
        if (!windows)
            return;
        if (forward)
            windows->selectNext();
        else
            windows->selectPrevious();
    });
}

// ---- permissions ----------------------------------------------------------------------

void HotkeyManager::publish(std::optional<bool> trusted, std::optional<bool> listen,
                            std::optional<bool> tapActive, std::optional<QString> path) {
    // Only values that are given and differ are stored, and one permissionsChanged covers all of
    // them. A new path also checks again whether it is the install location.
    bool changed = false;
    auto set = [&changed](auto& field, const auto& value) {
        if (value && field != *value) {
            field = *value;
            changed = true;
        }
    };
    set(accessibilityGranted_, trusted);
    set(inputMonitoringGranted_, listen);
    set(eventTapActive_, tapActive);
    set(runningBundlePath_, path);
    if (path)
        set(isInstalled_, std::optional<bool>(platform_.workspace->isRunningFromInstallLocation()));
    if (changed)
        emit permissionsChanged();
}

void HotkeyManager::postPublish(std::optional<bool> trusted, std::optional<bool> listen,
                                std::optional<bool> tapActive, std::optional<QString> path) {
    // Defers publish() to the dispatcher; nothing happens if the manager is gone by then.
    QPointer<HotkeyManager> self(this);
    platform_.dispatcher->async([self, trusted, listen, tapActive, path] {
        if (self)
            self->publish(trusted, listen, tapActive, path);
    });
}

bool HotkeyManager::mayControlWindows() const {
    // With no permissions object, both checks answer true.
    return !platform_.permissions || platform_.permissions->mayControlWindows();
}

bool HotkeyManager::mayHearKeys() const {
    return !platform_.permissions || platform_.permissions->mayHearKeys();
}

void HotkeyManager::checkAccessibility() {
    const bool trusted = mayControlWindows();
    const bool listen = mayHearKeys();
    postPublish(trusted, listen, eventTap_.has_value(),
                platform_.workspace->currentApplicationPath());
}

void HotkeyManager::requestAccessibilityPermission() {
    // After asking, permissions are checked again and listening restarts, so the result is picked
    // up at once.
    if (platform_.permissions)
        platform_.permissions->request();
    checkAccessibility();
    startListening();
}

void HotkeyManager::startAutoCheckingAccessibility() {
    // Listens first and asks for window control only if it is missing. It logs when another
    // program holds the trigger, then restarts the timer with a fresh generation.
    checkAccessibility();
    startListening();
    if (!mayControlWindows())
        requestAccessibilityPermission();
    if (triggerHolder_)
        qCInfo(lcKeys,
               "%s holds %s; Kaleidra hears the keys without taking them and tries again "
               "every %g seconds.",
               qPrintable(triggerHolder()),
               qPrintable(trigger::label(trigger_, *platform_.words, true)), kTriggerRetrySeconds);
    stopPermissionTimer();
    startPermissionTimer();
}

void HotkeyManager::openAccessibilityPreferences() { platform_.workspace->openTriggerSettings(); }

void HotkeyManager::startPermissionTimer() {
    // One-shot: each tick schedules the next. The generation taken here lets stopPermissionTimer
    // cancel a tick already queued. When only the keys are missing (permission granted, a tap
    // exists, a holder is known) it waits kTriggerRetrySeconds; otherwise it waits
    // kPermissionRetrySeconds.
    permissionTimerRunning_ = true;
    const quint64 generation = ++timerGeneration_;
    QPointer<HotkeyManager> self(this);
    const bool onlyTheKeysAreMissing = accessibilityGranted_ && eventTap_ && triggerHolder_;
    const double delay = onlyTheKeysAreMissing ? kTriggerRetrySeconds : kPermissionRetrySeconds;
    platform_.dispatcher->asyncAfter(delay, [self, generation] {
        if (self)
            self->permissionTick(generation);
    });
}

void HotkeyManager::stopPermissionTimer() {
    permissionTimerRunning_ = false;
    ++timerGeneration_; // a tick already queued finds itself outdated
}

void HotkeyManager::permissionTick(quint64 generation) {
    // A tick from an earlier generation, or one arriving after a stop, does nothing.
    if (!permissionTimerRunning_ || generation != timerGeneration_)
        return;
    const bool trusted = mayControlWindows();
    const bool listen = mayHearKeys();
    if (trusted != accessibilityGranted_ || listen != inputMonitoringGranted_)
        publish(trusted, listen, std::nullopt, std::nullopt);
    // Makes a tap when there is none. A listening tap with a known holder tries again to take the
    // keys.
    if (!eventTap_)
        setupEventTap();
    else if (triggerHolder_ && tapOption_ == platform::TapOption::ListenOnly)
        retakeTrigger();
    if (!globalMonitor_)
        setupGlobalMonitor();
    publish(std::nullopt, std::nullopt, eventTap_.has_value(), std::nullopt);
    // The timer ends once permission is granted, a tap exists and nothing holds the trigger;
    // otherwise it schedules the next tick.
    if (accessibilityGranted_ && eventTap_ && !triggerHolder_) {
        stopPermissionTimer();
        return;
    }
    startPermissionTimer();
}

} // namespace kaleidra
