#include "XDesktop.h"
#include "platform/xdg/XdgDesktopKeys.h"

#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <optional>
#include <unistd.h>

using kaleidra::test::XDesktop;

namespace {
constexpr xcb_keysym_t kAlt = 0xffe9, kTab = 0xff09, kEscape = 0xff1b;
constexpr std::uint32_t kTakeGreen = 0x30d158; // the fill of "Use Alt+Tab for Kaleidra"

#ifdef KALEIDRA_XFCE
constexpr auto kWindowManager = XDesktop::WindowManager::Xfce;
#else
constexpr auto kWindowManager = XDesktop::WindowManager::Openbox;
#endif
} // namespace

/// Kaleidra under a compositing manager, as most X11 desktops have one: Xfce's own (xfwm4
/// with its compositor, xfce4-panel's tray, xfwm4 holding Alt+Tab until the user gives it to
/// Kaleidra), or openbox with picom. What the overlay draws reaches the screen, before and
/// after the Studio shows, and after the idle overlay was made anew; a switch lands.
class TestComposited : public QObject {
    Q_OBJECT

    XDesktop& desktop_;
    QTemporaryDir home_;
    pid_t app_ = 0;
    pid_t compositor_ = 0;
    XDesktop::Client first_, second_;
    xcb_window_t studio_ = 0;

    static bool slow() {
        return qEnvironmentVariableIsSet("TSAN_OPTIONS") ||
               qEnvironmentVariableIsSet("ASAN_OPTIONS");
    }
    static int step() { return slow() ? 600 : 150; }

    static QString xfconf(const QStringList& arguments) {
        QProcess p;
        p.start(QStringLiteral("xfconf-query"),
                QStringList{QStringLiteral("-c"), QStringLiteral("xfce4-keyboard-shortcuts")} +
                    arguments);
        p.waitForFinished(20000);
        return QString::fromUtf8(p.readAllStandardOutput());
    }

    /// How many of the screen's pixels differ between two grabs of it.
    static int changed(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
        int n = 0;
        for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
            n += (a[i] & 0xffffff) != (b[i] & 0xffffff) ? 1 : 0;
        return n;
    }
    std::vector<std::uint32_t> screen() const { return desktop_.grab({0, 0, 1280, 800}); }

    /// Alt+Tab held: the overlay's cards and bar are on the screen, where there was the
    /// desktop (an eighth of the screen at least: the selected card alone is a fifth).
    void overlayReachesTheScreen() {
        const auto before = screen();
        desktop_.key(kAlt, true);
        desktop_.tap(kTab);
        QVERIFY2(desktop_.waitFor([&] { return changed(screen(), before) > 1280 * 800 / 8; },
                                  40 * step()),
                 qPrintable(QStringLiteral("%1 pixels changed").arg(changed(screen(), before))));
    }

    bool studioShows() const {
        for (xcb_window_t w : desktop_.managedClients())
            if (desktop_.windowName(w) == QLatin1String("Kaleidra"))
                return true;
        return false;
    }

    /// A second start of Kaleidra, which hands over to the running one: the Studio comes up.
    void openStudio() {
        const pid_t second = desktop_.spawn({QStringLiteral(KALEIDRA_APP)});
        QVERIFY(desktop_.waitForExit(second, 20000));
        QVERIFY(desktop_.waitFor(
            [&] {
                return desktop_.windowName(desktop_.activeWindow()) == QLatin1String("Kaleidra");
            },
            40 * step()));
        studio_ = desktop_.activeWindow();
        QTest::qWait(4 * step());
    }
    std::vector<std::uint32_t> grabStudio(XDesktop::Rect* rect) const {
        const auto r = desktop_.windowRect(studio_);
        if (!r)
            return {};
        *rect = *r;
        return desktop_.grab(*r);
    }
    void clickIn(QPoint at) {
        const auto rect = desktop_.windowRect(studio_);
        QVERIFY(rect);
        desktop_.click(rect->x + at.x(), rect->y + at.y());
        QTest::qWait(2 * step());
    }

private slots:
    void initTestCase() {
        QVERIFY(
            desktop_.startClient({"--title", "Desk", "--size", "1280x800", "--color", "3366cc"}));
        auto first =
            desktop_.startClient({"--title", "First", "--size", "400x300", "--color", "00aa00"});
        QVERIFY(first);
        first_ = *first;
        auto second =
            desktop_.startClient({"--title", "Second", "--size", "300x200", "--color", "aa0000"});
        QVERIFY(second);
        second_ = *second;
        QVERIFY(desktop_.waitFor([&] { return desktop_.activeWindow() == second_.window; }));
        if (kWindowManager == XDesktop::WindowManager::Openbox) {
            compositor_ = desktop_.spawn({QStringLiteral("picom"), QStringLiteral("--backend"),
                                          QStringLiteral("xrender"), QStringLiteral("--config"),
                                          QStringLiteral("/dev/null")});
            QVERIFY(compositor_ > 0);
        }
        QVERIFY(desktop_.waitFor([&] { return desktop_.selectionOwned("_NET_WM_CM_S0"); }, 10000));
        app_ = desktop_.startKaleidra(QStringLiteral(KALEIDRA_APP), home_.path());
        QVERIFY(app_ > 0);
        QTest::qWait(8 * step());
    }

    void cleanupTestCase() {
        if (app_ > 0) {
            ::kill(app_, SIGTERM);
            desktop_.waitForExit(app_, 5000);
        }
    }

    /// The window of Xfce's notification server that shows a note, if one shows.
    std::optional<XDesktop::Rect> notification() const {
        xcb_connection_t* c = desktop_.connection();
        auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, desktop_.root()), nullptr);
        if (!tree)
            return std::nullopt;
        std::optional<XDesktop::Rect> found;
        const xcb_window_t* children = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree) && !found; ++i) {
            // Managed windows sit in a frame: their class is one level down.
            std::vector<xcb_window_t> candidates{children[i]};
            if (auto* sub = xcb_query_tree_reply(c, xcb_query_tree(c, children[i]), nullptr)) {
                const xcb_window_t* inner = xcb_query_tree_children(sub);
                candidates.insert(candidates.end(), inner,
                                  inner + xcb_query_tree_children_length(sub));
                std::free(sub);
            }
            for (xcb_window_t w : candidates) {
                auto* cls = xcb_get_property_reply(
                    c, xcb_get_property(c, 0, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 64),
                    nullptr);
                const QByteArray name =
                    cls ? QByteArray(static_cast<const char*>(xcb_get_property_value(cls)),
                                     xcb_get_property_value_length(cls))
                        : QByteArray();
                std::free(cls);
                auto* attributes =
                    xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr);
                const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
                std::free(attributes);
                if (viewable && name.contains("xfce4-notifyd"))
                    if (auto rect = desktop_.windowRect(w); rect && rect->width > 40) {
                        found = rect;
                        break;
                    }
            }
        }
        std::free(tree);
        return found;
    }

    /// On Xfce, a start says in a notification that xfwm4 holds Alt+Tab; its button opens the
    /// Studio.
    void aNotificationSaysWhoHoldsAltTab() {
        if (kWindowManager != XDesktop::WindowManager::Xfce)
            QSKIP("nothing holds Alt+Tab here");
        std::optional<XDesktop::Rect> note;
        QVERIFY2(desktop_.waitFor([&] { return (note = notification()).has_value(); }, 40 * step()),
                 "no notification shows");
        QVERIFY(!studioShows());
        desktop_.click(note->x + note->width / 2, note->y + note->height - 20);
        QVERIFY(desktop_.waitFor([&] { return studioShows(); }, 40 * step()));
        QVERIFY(desktop_.waitFor([&] { return !notification(); }, 40 * step()));
    }

    /// On Xfce, xfwm4 holds Alt+Tab; one click in the Studio's banner frees it in xfwm4's
    /// settings, and Kaleidra takes it.
    void alttabIsTakenWithOneClick() {
        if (kWindowManager != XDesktop::WindowManager::Xfce)
            QSKIP("openbox here has no Alt+Tab of its own");
        QVERIFY(xfconf({"-p", "/xfwm4/custom/<Alt>Tab"}).contains(QLatin1String("cycle_windows")));
        openStudio();
        XDesktop::Rect rect;
        QPoint pill;
        QVERIFY2(desktop_.waitFor(
                     [&] {
                         const auto pixels = grabStudio(&rect);
                         long sx = 0, sy = 0, n = 0;
                         for (int y = 0; y < std::min(rect.height, 160); ++y)
                             for (int x = 0; x < rect.width; ++x)
                                 if ((pixels[std::size_t(y * rect.width + x)] & 0xffffff) ==
                                     kTakeGreen) {
                                     sx += x;
                                     sy += y;
                                     ++n;
                                 }
                         pill = n ? QPoint(int(sx / n), int(sy / n)) : QPoint();
                         return n > 500;
                     },
                     20 * step()),
                 "no \"Use Alt+Tab for Kaleidra\" in the Studio's banner");
        clickIn(pill);
        QVERIFY(desktop_.waitFor(
            [&] {
                return xfconf({"-p", "/xfwm4/custom/<Alt>Tab"}).trimmed().isEmpty();
            },
            20 * step()));
        QVERIFY(xfconf({"-p", "/xfwm4/custom/<Alt><Shift>Tab"}).trimmed().isEmpty());
        // The banner's offer goes once Kaleidra holds the keys (it tries again within seconds).
        QVERIFY(desktop_.waitFor(
            [&] {
                const auto pixels = grabStudio(&rect);
                return std::count_if(pixels.begin(), pixels.end(), [](std::uint32_t p) {
                           return (p & 0xffffff) == kTakeGreen;
                       }) < 100;
            },
            60 * step()));
    }

    void theOverlayShowsAndASwitchLands() {
        // The Studio is away (chosen and closed as a user would), the first window in front.
        desktop_.sendRootMessage(first_.window, "_NET_ACTIVE_WINDOW", {2, 0, 0});
        QVERIFY(desktop_.waitFor([&] { return desktop_.activeWindow() == first_.window; }));
        QTest::qWait(4 * step());
        overlayReachesTheScreen();
        desktop_.key(kAlt, false);
        // The most recent window before the first is chosen and comes to the front.
        QVERIFY(desktop_.waitFor([&] { return desktop_.activeWindow() != first_.window; },
                                 40 * step()));
        QTest::qWait(4 * step());
    }

    void theOverlayShowsOverTheStudio() {
        openStudio();
        XDesktop::Rect rect;
        const auto before = grabStudio(&rect);
        overlayReachesTheScreen();
        const auto during = grabStudio(&rect);
        QVERIFY(changed(before, during) > int(during.size() / 4));
        desktop_.tap(kEscape);
        desktop_.key(kAlt, false);
        QTest::qWait(4 * step());
        QVERIFY(studioShows());
    }

    /// Idle for longer than Kaleidra keeps an unused overlay, which it then makes anew.
    void theRemadeOverlayShows() {
        desktop_.sendRootMessage(second_.window, "_NET_ACTIVE_WINDOW", {2, 0, 0});
        QVERIFY(desktop_.waitFor([&] { return desktop_.activeWindow() == second_.window; }));
        QTest::qWait(32000);
        overlayReachesTheScreen();
        desktop_.key(kAlt, false);
        QVERIFY(desktop_.waitFor([&] { return desktop_.activeWindow() != second_.window; },
                                 40 * step()));
    }

    /// What Kaleidra kept of the change gives xfwm4 its Alt+Tab back, exactly: xfwm4 holds
    /// the keys again.
    void alttabIsGivenBack() {
        if (kWindowManager != XDesktop::WindowManager::Xfce)
            QSKIP("nothing was taken");
        ::kill(app_, SIGTERM);
        QVERIFY(desktop_.waitForExit(app_, 10000));
        app_ = 0;
        QVERIFY(!desktop_.altTabHeldByAnother());
        const QSettings stored(home_.path() + QStringLiteral("/config/Kaleidra/Kaleidra.conf"),
                               QSettings::IniFormat);
        const QString record =
            stored.value(QStringLiteral("com.kaleidra.taken_alt_tab")).toString();
        QVERIFY(!record.isEmpty());
        kaleidra::platform::xdg::XdgDesktopKeys keys(
            {[] { return QStringLiteral("Xfwm4"); }, {}, {}});
        QCOMPARE(keys.desktop(), QStringLiteral("Xfce"));
        QCOMPARE(keys.giveBack(record.toUtf8()).error, QString());
        QCOMPARE(xfconf({"-p", "/xfwm4/custom/<Alt>Tab"}).trimmed(),
                 QStringLiteral("cycle_windows_key"));
        QCOMPARE(xfconf({"-p", "/xfwm4/custom/<Alt><Shift>Tab"}).trimmed(),
                 QStringLiteral("cycle_reverse_windows_key"));
        // The probe takes the keys for a moment itself: asked while xfwm4 takes them, it would
        // keep them from xfwm4. So xfwm4 first, then one probe.
        QTest::qWait(10 * step());
        QVERIFY(desktop_.altTabHeldByAnother());
    }

public:
    explicit TestComposited(XDesktop& desktop) : desktop_(desktop) {}
};

int main(int argc, char** argv) {
    XDesktop desktop;
    QString error;
    if (!desktop.start(&error, 1, {1280, 800}, kWindowManager)) {
        std::fprintf(stderr, "no test desktop: %s\n", qPrintable(error));
        return 1;
    }
    QCoreApplication app(argc, argv);
    TestComposited test(desktop);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_composited.moc"
