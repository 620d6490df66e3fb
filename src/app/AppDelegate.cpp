#include "app/AppDelegate.h"

#include "app/AppIcon.h"
#include "input/HotkeyManager.h"
#include "studio/StudioFilter.h"
#include "switcher/ItemImageProvider.h"
#include "switcher/KaleidraSection.h"
#include "switcher/OverlayShape.h"
#include "switcher/SoundEffectManager.h"
#include "switcher/SwitcherViewModel.h"
#include "switcher/Symbols.h"
#include "windows/WindowManager.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QLoggingCategory>
#include <QMenu>
#include <QPixmap>
#include <QPointer>
#include <QProcess>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QScreen>
#include <QSurfaceFormat>
#include <QSystemTrayIcon>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdio>
#ifdef __GLIBC__
#include <malloc.h>

namespace {
Q_LOGGING_CATEGORY(lcApp, "kaleidra.app")
} // namespace
#endif

namespace kaleidra {

namespace {
AppDelegate* sharedDelegate = nullptr;
const QUrl kOverlayPanel(QStringLiteral("qrc:/qt/qml/Kaleidra/OverlayPanel.qml"));
const QUrl kStudio(QStringLiteral("qrc:/qt/qml/Kaleidra/MainWindowView.qml"));
// A shape that lies wholly outside the window: nothing of it shows. (An empty region would
// remove the shape, and the whole window would show.)
const QRegion kNothingShown(-1, -1, 1, 1);

/// Gives the memory the overlay's scene and buffers held back to the system: the allocator
/// keeps freed memory for later use otherwise.
void releaseFreedMemory() {
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}
} // namespace

AppDelegate::AppDelegate(const platform::Platform& platform, WindowManager& windows,
                         HotkeyManager& hotkeys, QObject* parent)
    : QObject(parent), platform_(platform), windows_(windows), hotkeys_(hotkeys) {
    sharedDelegate = this;
    WindowManager::setShared(&windows_); // what the views show
    HotkeyManager::setShared(&hotkeys_);
    engine_ = new QQmlEngine(this);
    images_ = new ItemImageProvider(windows_);
    engine_->addImageProvider(QStringLiteral("kaleidra"), images_);
    engine_->addImageProvider(QStringLiteral("symbol"), new symbols::ImageProvider);
}

AppDelegate::~AppDelegate() {
    if (sharedDelegate == this)
        sharedDelegate = nullptr;
    delete overlay_;
    delete studio_;
}

AppDelegate* AppDelegate::shared() { return sharedDelegate; }

void AppDelegate::noticeAtStart() {
    if (!platform_.notifications)
        return;
    auto& defaults = *platform_.defaults;
    const QString welcomedKey = QString::fromLatin1(kWelcomedKey);
    const bool firstStart = !defaults.boolean(welcomedKey).value_or(false);
    QPointer<AppDelegate> self(this);
    auto openStudio = [self] {
        if (self)
            self->showMainWindow();
    };
    if (hotkeys_.isTriggerHeldElsewhere()) {
        // Once for each program found holding the keys, not at every login.
        const QString holder = hotkeys_.triggerHolder();
        const QString toldKey = QString::fromLatin1(kToldHolderKey);
        if (defaults.string(toldKey).value_or(QString()) == holder)
            return;
        defaults.setString(toldKey, holder);
        defaults.setBoolean(welcomedKey, true);
        const QString body =
            hotkeys_.canTakeAltTab()
                ? QStringLiteral("Kaleidra hears it but cannot keep it from there. In Kaleidra, "
                                 "“Use Alt+Tab for Kaleidra” turns off %1's own in one click, "
                                 "and “Give Alt+Tab Back” undoes it.")
                      .arg(hotkeys_.altTabDesktop())
                : QStringLiteral("Kaleidra hears it but cannot keep it from there. Kaleidra "
                                 "says how to free it, and takes it as soon as it is free.");
        platform_.notifications->notify(
            QStringLiteral("%1 holds %2").arg(holder, hotkeys_.triggerLabel()), body,
            QStringLiteral("Open Kaleidra"), openStudio);
        return;
    }
    if (firstStart) {
        defaults.setBoolean(welcomedKey, true);
        platform_.notifications->notify(QStringLiteral("Kaleidra is running"),
                                        hotkeys_.triggerNote(), QStringLiteral("Open Kaleidra"),
                                        openStudio);
    }
}

void AppDelegate::start() {
    // A preference that cannot be saved is said in the Studio, naming the file.
    platform_.defaults->onSaveFailed(
        [](const QString& problem) { SwitcherViewModel::shared().setSaveProblem(problem); });
    const QImage icon = appIcon(256);
    QGuiApplication::setWindowIcon(QIcon(QPixmap::fromImage(icon)));
    images_->setAppIcon(icon); // the Studio's header shows it
    createStudioWindow();
    createOverlayPanel();
    createStatusItem();
    QPointer<AppDelegate> self(this);
    windows_.setOverlayVisibleQuery([self] { return self && self->isOverlayVisible(); });
    hotkeys_.setOverlayVisibleQuery([self] { return self && self->isOverlayVisible(); });
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
        // The overlay's own activation is no reason to listen anew: that would let go of the
        // keyboard it holds while it shows.
        if (s != Qt::ApplicationActive || isOverlayVisible())
            return;
        hotkeys_.checkAccessibility();
        hotkeys_.startListening();
        windows_.refreshWindows(false);
    });
    windows_.refreshWindows(false);
    wireTriggers();
    followTrigger();
    connect(&hotkeys_, &HotkeyManager::triggersChanged, this, &AppDelegate::followTrigger);
    hotkeys_.startAutoCheckingAccessibility();
    noticeAtStart();
    std::printf("Kaleidra launched successfully.\n");
    std::fflush(stdout);
}

void AppDelegate::withAlphaChannel(QQuickView& view) {
    // Qt Quick's basic render loop draws every window with the one OpenGL context it made
    // for the first window it drew, and that context draws only into windows of its own kind.
    // The translucent overlay needs an alpha channel: every window has one, whichever is drawn
    // first. (With the Studio opaque and the overlay not, the second of them to show never
    // reached a compositing manager's screen.) Without a compositing manager the alpha is
    // ignored.
    QSurfaceFormat format = view.format();
    format.setAlphaBufferSize(8);
    view.setFormat(format);
}

void AppDelegate::createStudioWindow() {
    studio_ = new QQuickView(engine_, nullptr);
    const QScreen* screen = QGuiApplication::primaryScreen();
    const StudioPlacement placement =
        studioPlacement(screen ? screen->availableGeometry() : QRect(0, 0, 1440, 900));
    withAlphaChannel(*studio_);
    studio_->setTitle(QStringLiteral("Kaleidra"));
    studio_->setMinimumSize(placement.minimum);
    studio_->setResizeMode(QQuickView::SizeRootObjectToView);
    studio_->setColor(QColor::fromRgbF(0.05f, 0.06f, 0.09f));
    studio_->setGeometry(placement.geometry);
    studio_->setSource(kStudio);
}

AppDelegate::StudioPlacement AppDelegate::studioPlacement(const QRect& available) {
    // A margin of 30 around it, which holds the window manager's frame.
    const QSize room = (available.size() - QSize(60, 60)).expandedTo(QSize(320, 240));
    const QSize minimum = QSize(1020, 680).boundedTo(room);
    const QSize size = QSize(1200, 800).boundedTo(room).expandedTo(minimum);
    QRect geometry(QPoint(0, 0), size);
    geometry.moveCenter(available.center());
    geometry.moveTopLeft(QPoint(std::max(geometry.left(), available.left()),
                                std::max(geometry.top(), available.top())));
    return {geometry, minimum};
}

void AppDelegate::createOverlayPanel() {
    overlay_ = new QQuickView(engine_, nullptr);
    // Sway's rules know it by its title.
    overlay_->setTitle(QStringLiteral("Kaleidra Switcher"));
    // On X11, above everything and outside the window manager's focus handling: the keyboard
    // comes through the tap's grab while it shows. Under Wayland no program grabs the
    // keyboard: the overlay has it by having the focus.
    Qt::WindowFlags flags = Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint;
    if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        flags |= Qt::X11BypassWindowManagerHint | Qt::WindowDoesNotAcceptFocus;
    overlay_->setFlags(flags);
    overlay_->setResizeMode(QQuickView::SizeRootObjectToView);
    // Hidden, a window on the threaded render loop lets go of its scene and graphics; the
    // basic loop (the one Kaleidra uses) keeps them until the window goes, which is why an
    // idle overlay is made anew (kRenewOverlayAfterHide).
    overlay_->setPersistentSceneGraph(false);
    overlay_->setPersistentGraphics(false);
    // The overlay draws the cards and the information bar only. A compositing manager puts
    // it translucent over the live desktop; without one, the window's shape follows what it
    // draws in each frame, so that the desktop shows around it, live, with no picture of it.
    overlayShaped_ = !platform_.windowServer->isCompositing();
    // The finish without one: a picture of the screen, taken as the overlay opens, behind
    // the cards and the bar, and the shape grown by the reach of their glows and shadows, so
    // that translucency, glows and rounded corners meet the desktop as they do with a
    // compositor, and the rest of the desktop stays live. The shape alone
    // (KALEIDRA_OVERLAY_FINISH=shape, for the benchmarks) keeps only what is opaque.
    overlayBackdrop_ =
        overlayShaped_ && qEnvironmentVariable("KALEIDRA_OVERLAY_FINISH") != QLatin1String("shape");
    if (overlayShaped_) {
        overlay_->setColor(Qt::black);
        overlay_->setMask(kNothingShown);
        // The shape of each frame is set as the frame is prepared, from the items as it will
        // draw them: the first frame shows at once, and a card never waits a frame to show
        // where it has moved.
        connect(overlay_, &QQuickWindow::afterAnimating, this, [this] {
            if (!overlay_ || !overlay_->isVisible())
                return;
            // Set only when it changes: every new shape makes the server expose, and the
            // window manager and the clients below redraw, what it uncovers. Over the
            // picture of the screen, the shape reaches as far as the glows and shadows do.
            const QRegion shape = overlayShape(overlay_->rootObject(), backdropShown_ ? 40 : 0)
                                      .intersected(QRect(QPoint(0, 0), overlay_->size()));
            if (shape != overlay_->mask())
                overlay_->setMask(shape);
        });
    } else {
        overlay_->setColor(Qt::transparent);
    }
    withAlphaChannel(*overlay_);
    const QScreen* screen = QGuiApplication::primaryScreen();
    overlay_->setGeometry(screen ? screen->geometry() : QRect(0, 0, 1728, 1117));
    // Developer switches for the benchmarks (docs/performance.md): another scene in place of
    // the panel, and a log of the overlay's frames.
    const QString scene = qEnvironmentVariable("KALEIDRA_OVERLAY_SCENE");
    overlay_->setSource(scene.isEmpty() ? kOverlayPanel : QUrl::fromLocalFile(scene));
    if (const QString log = qEnvironmentVariable("KALEIDRA_FRAME_LOG"); !log.isEmpty())
        frameLog_ =
            std::make_unique<FrameLog>(overlay_, log, [this] { return windows_.selectedIndex(); });
    if (QQuickItem* root = overlay_->rootObject()) {
        connect(root, SIGNAL(dismissed()), this, SLOT(hideOverlay()));
        connect(root, SIGNAL(quitRequested()), this, SLOT(quitApp()));
        connect(root, SIGNAL(closeSelectedRequested()), this, SLOT(closeSelectedItem()));
    }
}

std::unique_ptr<QMenu> AppDelegate::buildMenu(AppDelegate* target,
                                              const platform::Vocabulary& words) {
    auto menu = std::make_unique<QMenu>();
    auto add = [&](const QString& title, const QKeySequence& keys, auto action) {
        QAction* a = menu->addAction(title);
        a->setShortcut(keys);
        if (target)
            QObject::connect(a, &QAction::triggered, target, action);
        return a;
    };
    add(words.menuSwitchWindows, QKeySequence(), &AppDelegate::triggerSwitcherManually);
    add(QStringLiteral("Open Kaleidra Studio"), QKeySequence(Qt::CTRL | Qt::Key_O),
        &AppDelegate::showMainWindow);
    add(QStringLiteral("Preferences..."), QKeySequence(Qt::CTRL | Qt::Key_Comma),
        &AppDelegate::showPreferences);
    menu->addSeparator();
    add(QStringLiteral("Restart Kaleidra"), QKeySequence(Qt::CTRL | Qt::Key_R),
        &AppDelegate::restartApp);
    add(QStringLiteral("Quit Kaleidra"), QKeySequence(Qt::CTRL | Qt::Key_Q), &AppDelegate::quitApp);
    return menu;
}

void AppDelegate::createStatusItem() {
    statusMenu_ = buildMenu(this, *platform_.words);
#ifndef Q_OS_MACOS
    // A tray menu's keys work only while it is open, where its entries are clicked: it shows
    // none.
    for (QAction* action : statusMenu_->actions())
        action->setShortcut({});
#endif
    // Shown also while there is no tray: Qt watches for the tray's manager and puts the
    // icon there as soon as one appears (a panel that starts after Kaleidra). Until then a
    // second start of Kaleidra (its desktop entry) opens the Studio.
    statusItem_ = std::make_unique<QSystemTrayIcon>(QIcon(QPixmap::fromImage(appIcon(36))));
    statusItem_->setToolTip(platform_.words->statusToolTip);
    statusItem_->setContextMenu(statusMenu_.get());
    // A click opens the Studio; the menu is the other button's.
    connect(statusItem_.get(), &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::Trigger)
                    showMainWindow();
            });
    statusItem_->show();
}

void AppDelegate::followTrigger() {
    const auto& words = *platform_.words;
    SwitcherViewModel::shared().setShortcutKey(hotkeys_.triggerLabel());
    if (statusMenu_ && !statusMenu_->actions().isEmpty())
        statusMenu_->actions().first()->setText(hotkeys_.namingTrigger(words.menuSwitchWindows));
    if (statusItem_)
        statusItem_->setToolTip(hotkeys_.namingTrigger(words.statusToolTip));
}

void AppDelegate::wireTriggers() {
    QPointer<AppDelegate> self(this);
    connect(&hotkeys_, &HotkeyManager::applicationWindowsRequested, this, [self](bool forward) {
        if (self)
            self->advanceSwitcher(forward, true);
    });
    connect(&hotkeys_, &HotkeyManager::toggleRequested, this, [self] {
        if (self)
            self->advanceSwitcher(true);
    });
    connect(&hotkeys_, &HotkeyManager::previousRequested, this, [self] {
        if (self)
            self->advanceSwitcher(false);
    });
    connect(&hotkeys_, &HotkeyManager::modifierReleased, this, [self] {
        if (!self || !self->isOverlayVisible())
            return;
        const double elapsed =
            self->platform_.clock->now() - self->lastOverlayOpenTime_.value_or(-1e9);
        if (elapsed < kReleaseFloor) {
            // A release right after the opening waits until the overlay has shown a moment.
            self->platform_.dispatcher->asyncAfter(kReleaseFloor - elapsed, [self] {
                if (self && self->isOverlayVisible())
                    self->focusCurrentAndHideOverlay();
            });
            return;
        }
        self->focusCurrentAndHideOverlay();
    });
    connect(&hotkeys_, &HotkeyManager::closeRequested, this, [self] {
        if (self)
            self->closeSelectedItem();
    });
    connect(&hotkeys_, &HotkeyManager::selectRequested, this, [self] {
        if (!self)
            return;
        if (self->isOverlayVisible()) {
            self->focusCurrentAndHideOverlay();
            return;
        }
        // Return in the Studio: the card its preview shows selected, among the matches of
        // the search.
        const auto shown =
            filteredWindows(self->windows_.windows(), SwitcherViewModel::shared().searchText());
        if (shown.isEmpty())
            return;
        const int index =
            std::clamp(self->windows_.selectedIndex(), 0, static_cast<int>(shown.size()) - 1);
        self->windows_.focusWindow(shown.at(index));
    });
    connect(&hotkeys_, &HotkeyManager::relaunchRequested, this, [self] {
        if (self)
            self->relaunch();
    });
    connect(&hotkeys_, &HotkeyManager::installRequested, this, [self] {
        if (self)
            self->installAndRelaunch();
    });
    connect(&hotkeys_, &HotkeyManager::dismissRequested, this, [self] {
        if (!self)
            return;
        if (self->isOverlayVisible())
            self->hideOverlay();
        else if (self->studio_)
            self->studio_->showMinimized();
    });
}

bool AppDelegate::isOverlayVisible() const { return overlay_ && overlay_->isVisible(); }

const WindowItem* AppDelegate::currentWindow() const {
    for (const auto& item : windows_.allWindows())
        if (!item.isTab())
            return &item;
    return nullptr;
}

SwitcherScope AppDelegate::openingScope(bool applicationOnly) const {
    SwitcherScope scope;
    if (applicationOnly)
        if (const WindowItem* current = currentWindow())
            scope.application = current->appName();
    if (windows_.onlyPointerScreen())
        if (const QScreen* screen = QGuiApplication::screenAt(QCursor::pos()))
            scope.screen = QRectF(screen->geometry());
    return scope;
}

void AppDelegate::advanceSwitcher(bool forward, bool applicationOnly) {
    if (isOverlayVisible()) {
        if (forward)
            windows_.selectNext();
        else
            windows_.selectPrevious();
    } else {
        windows_.detectAndFrontCurrentWindow();
        windows_.setScope(openingScope(applicationOnly));
        // Forward goes to the window before the one the user is in; where the scope left that
        // one out, to the first that shows.
        const int n = windows_.count();
        const int next = windows_.leadsWithCurrentWindow() ? 1 : 0;
        windows_.setSelectedIndex(n < 2 ? 0 : (forward ? next : n - 1));
        showOverlay();
        SoundEffectManager::shared().playSwitchSound();
    }
    if (platform_.haptics)
        platform_.haptics->perform(platform::HapticPattern::Alignment);
}

void AppDelegate::performRemoteCommand(RemoteCommand command) {
    switch (command) {
    case RemoteCommand::Show:
        if (!isOverlayVisible())
            advanceSwitcher(true);
        break;
    case RemoteCommand::Next:
        advanceSwitcher(true);
        break;
    case RemoteCommand::Previous:
        advanceSwitcher(false);
        break;
    case RemoteCommand::Commit:
        if (isOverlayVisible())
            focusCurrentAndHideOverlay();
        break;
    case RemoteCommand::Dismiss:
        if (isOverlayVisible())
            hideOverlay();
        break;
    }
}

void AppDelegate::showOverlay() {
    if (!overlay_)
        return;
    lastOverlayOpenTime_ = platform_.clock->now();
    ++overlayShowings_;
    // The Studio stays where it is: a switch to it brings it forward like any window.
    QScreen* screen = nullptr;
    if (SwitcherViewModel::shared().opensOnActiveWindowScreen())
        if (const WindowItem* current = currentWindow(); current && !current->bounds().isEmpty())
            screen = QGuiApplication::screenAt(current->bounds().center().toPoint());
    if (!screen)
        screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen)
        overlay_->setGeometry(screen->geometry());
    if (overlayBackdrop_ && screen)
        putBackdrop(
            QRect((QPointF(screen->geometry().topLeft()) * screen->devicePixelRatio()).toPoint(),
                  (QSizeF(screen->geometry().size()) * screen->devicePixelRatio()).toSize()));
    overlay_->show();
    overlay_->raise();
    captureKeysForOverlay(10);
    emit overlayShown();
    if (!screenshotFolder_.isEmpty())
        QTimer::singleShot(900, this, [this] {
            if (!isOverlayVisible())
                return;
            const QString name =
                QStringLiteral("%1/overlay-%2.png")
                    .arg(
                        screenshotFolder_,
                        SwitcherViewModel::shared().currentStyleText().toLower().replace(' ', '-'));
            // The screen as the user sees it, the desktop around the cards included; a
            // screen that cannot be read (no display) gives the overlay's own picture.
            QScreen* shown = overlay_->screen();
            QPixmap screen = shown ? shown->grabWindow(0) : QPixmap();
            if (!screen.isNull()) {
                // The grab is in device pixels, the window's place in logical ones.
                const double ratio = shown->devicePixelRatio();
                const QRect g = overlay_->geometry();
                screen
                    .copy(QRect((QPointF(g.topLeft()) * ratio).toPoint(),
                                (QSizeF(g.size()) * ratio).toSize()))
                    .save(name);
            } else {
                overlay_->grabWindow().save(name);
            }
            std::printf("Screenshot: %s\n", qPrintable(name));
            std::fflush(stdout);
        });
}

bool AppDelegate::putBackdrop(const QRect& area) {
    QQuickItem* root = overlay_->rootObject();
    if (!root)
        return false;
    const std::optional<QImage> screen = platform_.windowServer->captureScreen(area);
    if (!screen || screen->isNull())
        return false;
    images_->setBackdrop(*screen);
    backdropShown_ = true;
    // A new address each time: the picture is never taken from a cache.
    root->setProperty("backdrop",
                      QStringLiteral("image://kaleidra/backdrop/%1").arg(overlayShowings_));
    return true;
}

void AppDelegate::captureKeysForOverlay(int attempts) {
    // Opened from the menu, no switch holds the keyboard: the overlay takes it, so that
    // Escape, Return and the arrows are its and not the window's behind. The window must be
    // on screen first; a new window gets there a moment after show().
    if (!isOverlayVisible() || platform_.keyboard->captureKeyboard(overlay_->winId()))
        return;
    if (attempts > 1)
        QTimer::singleShot(20, this, [this, attempts] { captureKeysForOverlay(attempts - 1); });
}

void AppDelegate::hideOverlay() {
    // Whatever ended the switch, the keyboard is the user's again, first: the window manager
    // completes a change of focus once the keyboard is free.
    platform_.keyboard->releaseKeyboard();
    if (overlay_) {
        overlay_->hide();
        // The next open shows nothing until its first frame is drawn.
        if (overlayShaped_)
            overlay_->setMask(kNothingShown);
        if (backdropShown_) {
            backdropShown_ = false;
            if (QQuickItem* root = overlay_->rootObject())
                root->setProperty("backdrop", QString());
            images_->setBackdrop({});
        }
        overlay_->releaseResources();
        // Under Wayland a hidden window's surface goes with it: shown again at once, the old
        // one could keep the new one from ever being configured and mapped.
        if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
            overlay_->destroy();
    }
    // What was typed, and the application or screen it opened for, end with the showing.
    windows_.setScope({});
    QPointer<WindowManager> windows(&windows_);
    platform_.dispatcher->asyncAfter(kRefreshAfterHide, [windows] {
        if (windows)
            windows->refreshWindows(false);
    });
    // Once the scene is gone and the refresh done.
    platform_.dispatcher->asyncAfter(kReleaseAfterHide, [] { releaseFreedMemory(); });
    QPointer<AppDelegate> self(this);
    platform_.dispatcher->asyncAfter(kRenewOverlayAfterHide, [self, showing = overlayShowings_] {
        if (self && self->overlayShowings_ == showing)
            self->renewOverlayPanel();
    });
    emit overlayHidden();
}

void AppDelegate::renewOverlayPanel() {
    if (!overlay_ || overlay_->isVisible())
        return;
    delete overlay_;
    createOverlayPanel();
    releaseFreedMemory();
}

void AppDelegate::focusCurrentAndHideOverlay() {
    const int index = windows_.selectedIndex();
    if (index >= 0 && index < windows_.count())
        windows_.focusWindow(windows_.windows().at(index));
    hideOverlay();
}

void AppDelegate::showMainWindow() {
    if (!studio_)
        return;
    windows_.refreshWindows(false);
    // Minimised (Escape does that), it comes back as it was before.
    if (studio_->windowStates() & Qt::WindowMinimized)
        studio_->setWindowStates(studio_->windowStates() & ~Qt::WindowMinimized);
    studio_->show();
    studio_->raise();
    studio_->requestActivate();
    if (!screenshotFolder_.isEmpty() && !touringStudio_) {
        touringStudio_ = true;
        sectionBeforeTour_ = SwitcherViewModel::shared().selectedSection();
        photographStudio(0);
    }
}

void AppDelegate::photographStudio(std::size_t section) {
    // One section after another, each given a moment to draw, then back where it was.
    if (!studio_ || section >= kAllKaleidraSections.size()) {
        SwitcherViewModel::shared().setSelectedSection(sectionBeforeTour_);
        touringStudio_ = false;
        return;
    }
    SwitcherViewModel::shared().setSelectedSection(kAllKaleidraSections[section]);
    QTimer::singleShot(900, this, [this, section] {
        if (!studio_ || !studio_->isVisible()) {
            touringStudio_ = false;
            return;
        }
        const QString name = QStringLiteral("%1/studio-%2.png")
                                 .arg(screenshotFolder_, rawValue(kAllKaleidraSections[section])
                                                             .toLower()
                                                             .replace(QLatin1String(" & "), "-")
                                                             .replace(' ', '-'));
        // A page taller than the window (the Preferences) is photographed whole: the window
        // grows to hold it for the picture, then goes back to its size.
        const QRect before = studio_->geometry();
        QQuickItem* page =
            studio_->rootObject()
                ? studio_->rootObject()->findChild<QQuickItem*>(QStringLiteral("settingsView"))
                : nullptr;
        const qreal hidden = page && page->isVisible()
                                 ? page->property("contentHeight").toReal() - page->height()
                                 : 0;
        if (hidden > 0)
            studio_->resize(before.width(), before.height() + static_cast<int>(std::ceil(hidden)));
        QTimer::singleShot(hidden > 0 ? 600 : 0, this, [this, section, name, before, hidden] {
            if (!studio_) {
                touringStudio_ = false;
                return;
            }
            studio_->grabWindow().save(name);
            if (hidden > 0)
                studio_->setGeometry(before);
            std::printf("Screenshot: %s\n", qPrintable(name));
            std::fflush(stdout);
            photographStudio(section + 1);
        });
    });
}

void AppDelegate::showPreferences() {
    SwitcherViewModel::shared().setSelectedSection(KaleidraSection::settings);
    showMainWindow();
}

void AppDelegate::restartApp() { hotkeys_.relaunchApp(); }

void AppDelegate::moveToApplicationsAndRelaunch() { hotkeys_.moveToApplicationsAndRelaunch(); }

void AppDelegate::closeSelectedItem() {
    if (!isOverlayVisible())
        return;
    const int index = windows_.selectedIndex();
    if (index < 0 || index >= windows_.count())
        return;
    windows_.closeWindow(windows_.windows().at(index));
    // The removal is queued; look once it has taken effect.
    QPointer<AppDelegate> self(this);
    platform_.dispatcher->async([self] {
        if (self && self->windows_.count() == 0)
            self->hideOverlay();
    });
}

bool AppDelegate::relaunchAs(const QString& program) {
    // The new process waits for this one to let go of the single-instance lock.
    if (!QProcess::startDetached(program, {QStringLiteral("--after-restart")})) {
        qCWarning(lcApp, "cannot restart: %s does not start", qPrintable(program));
        return false;
    }
    qApp->quit();
    return true;
}

void AppDelegate::relaunch() { relaunchAs(QCoreApplication::applicationFilePath()); }

void AppDelegate::installAndRelaunch() {
    const auto installed = platform_.workspace->installForUser(appIcon(256));
    if (installed.error) {
        std::printf("%s%s\n", qPrintable(platform_.words->installFailedLine),
                    qPrintable(*installed.error));
        std::fflush(stdout);
        return;
    }
    relaunchAs(installed.program);
}

void AppDelegate::quitApp() { qApp->quit(); }

} // namespace kaleidra
