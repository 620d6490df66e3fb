// How fast a switch is, as the X server sees it, for Kaleidra and a peer switcher in turn.
//
// For each window count it starts a private desktop (Xvfb 1920×1080 + openbox + N client
// windows), then runs the switchers one after the other on it (A, B, A, B …; both grab
// Alt+Tab, so never at once). The probe drives real keys through XTEST and timestamps what
// the server reports:
//   open    Tab pressed (Alt held) → a window appears, and the first damage inside it
//   step    a further Tab → the first frame that shows the new selection: Kaleidra's frame
//           log (KALEIDRA_FRAME_LOG, on this process's monotonic clock); for a switcher
//           without one, the next damage inside its window
//   commit  Alt released → _NET_ACTIVE_WINDOW names another window
//   quick   Alt+Tab pressed and released within 30 ms: does the previous window get focus?
//   pacing  selection moved every 100 ms for 5 s: frame-to-frame gaps while it animates
// and the switchers' resident memory after the runs. Prints tables; asserts nothing.
//
// With --scene EMPTY_QML it measures instead the overlay against its floor, the same window
// with an empty scene (KALEIDRA_OVERLAY_SCENE), frame pacing at every window count.
//
// usage: bench_switch KALEIDRA_BINARY [--counts 10,50,200] [--runs 20] [--rounds 2]
//                     [--quick 50] [--peer alttab] [--also NAME=BINARY]
//                     [--also-env VARIABLE=VALUE] [--scene EMPTY_QML]
// --also-env starts the --also Kaleidra with that variable set (a developer switch, say).

#include "XDesktop.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <poll.h>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>
#include <xcb/damage.h>
#include <xcb/xcb.h>

using kaleidra::test::XDesktop;

namespace {

constexpr xcb_keysym_t kAlt = 0xffe9, kTab = 0xff09;
constexpr QSize kScreen{1920, 1080};

using Clock = std::chrono::steady_clock;
double ms(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

/// A second connection that only listens: screen damage and root property changes.
class Watcher {
public:
    bool open() {
        connection_ = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(connection_))
            return false;
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        const xcb_query_extension_reply_t* ext =
            xcb_get_extension_data(connection_, &xcb_damage_id);
        if (!ext || !ext->present)
            return false;
        damageEvent_ = ext->first_event + XCB_DAMAGE_NOTIFY;
        auto version = xcb_damage_query_version_reply(
            connection_, xcb_damage_query_version(connection_, 1, 1), nullptr);
        std::free(version);
        xcb_damage_damage_t damage = xcb_generate_id(connection_);
        xcb_damage_create(connection_, damage, root_, XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
        const std::uint32_t mask =
            XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
        auto atom = xcb_intern_atom_reply(
            connection_, xcb_intern_atom(connection_, 0, 18, "_NET_ACTIVE_WINDOW"), nullptr);
        activeAtom_ = atom ? atom->atom : 0;
        std::free(atom);
        xcb_flush(connection_);
        return true;
    }
    ~Watcher() {
        if (connection_)
            xcb_disconnect(connection_);
    }

    /// Drops everything reported so far.
    void drain() {
        while (xcb_generic_event_t* e = xcb_poll_for_event(connection_))
            std::free(e);
    }
    /// Waits for a window to appear on the screen and for the first damage inside it: the
    /// time of that damage; `shown` becomes where the window is.
    std::optional<Clock::time_point> appearance(int timeoutMs, xcb_rectangle_t& shown) {
        std::optional<xcb_rectangle_t> mapped;
        return wait(timeoutMs, [&](xcb_generic_event_t* e) {
            const int type = e->response_type & 0x7f;
            if (type == XCB_MAP_NOTIFY && !mapped) {
                auto* m = reinterpret_cast<xcb_map_notify_event_t*>(e);
                auto g = xcb_get_geometry_reply(connection_,
                                                xcb_get_geometry(connection_, m->window), nullptr);
                if (g)
                    mapped = xcb_rectangle_t{g->x, g->y, g->width, g->height};
                std::free(g);
                return false;
            }
            if (type != damageEvent_ || !mapped)
                return false;
            auto* d = reinterpret_cast<xcb_damage_notify_event_t*>(e);
            if (!intersects(d->area, *mapped))
                return false;
            shown = *mapped;
            return true;
        });
    }
    /// Waits for damage inside this area; the time it arrived.
    std::optional<Clock::time_point> damage(int timeoutMs, const xcb_rectangle_t& inside) {
        return wait(timeoutMs, [&](xcb_generic_event_t* e) {
            if ((e->response_type & 0x7f) != damageEvent_)
                return false;
            auto* d = reinterpret_cast<xcb_damage_notify_event_t*>(e);
            return intersects(d->area, inside);
        });
    }
    static bool intersects(const xcb_rectangle_t& a, const xcb_rectangle_t& b) {
        return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height &&
               b.y < a.y + a.height;
    }
    /// Waits until the active window is another one than `from`.
    std::optional<Clock::time_point> activeChange(xcb_window_t from, int timeoutMs) {
        if (activeWindow() != from)
            return Clock::now();
        return wait(timeoutMs, [&](xcb_generic_event_t* e) {
            if ((e->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
                return false;
            auto* p = reinterpret_cast<xcb_property_notify_event_t*>(e);
            return p->atom == activeAtom_ && activeWindow() != from;
        });
    }
    /// Every damage arrival inside this area in the next `ms` milliseconds.
    std::vector<Clock::time_point> damageFor(int ms, const xcb_rectangle_t& inside) {
        std::vector<Clock::time_point> times;
        const auto end = Clock::now() + std::chrono::milliseconds(ms);
        while (Clock::now() < end) {
            pollfd fd{xcb_get_file_descriptor(connection_), POLLIN, 0};
            ::poll(&fd, 1, 2);
            while (xcb_generic_event_t* e = xcb_poll_for_event(connection_)) {
                if ((e->response_type & 0x7f) == damageEvent_) {
                    auto* d = reinterpret_cast<xcb_damage_notify_event_t*>(e);
                    if (intersects(d->area, inside))
                        times.push_back(Clock::now());
                }
                std::free(e);
            }
        }
        return times;
    }
    xcb_window_t activeWindow() {
        auto reply = xcb_get_property_reply(
            connection_,
            xcb_get_property(connection_, 0, root_, activeAtom_, XCB_ATOM_WINDOW, 0, 1), nullptr);
        xcb_window_t w = 0;
        if (reply && xcb_get_property_value_length(reply) >= 4)
            w = *static_cast<xcb_window_t*>(xcb_get_property_value(reply));
        std::free(reply);
        return w;
    }

private:
    template <typename Match> std::optional<Clock::time_point> wait(int timeoutMs, Match match) {
        const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            while (xcb_generic_event_t* e = xcb_poll_for_event(connection_)) {
                const auto at = Clock::now();
                const bool hit = match(e);
                std::free(e);
                if (hit)
                    return at;
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
            if (left.count() <= 0)
                return std::nullopt;
            pollfd fd{xcb_get_file_descriptor(connection_), POLLIN, 0};
            ::poll(&fd, 1, static_cast<int>(std::min<long>(left.count(), 5)));
        }
    }

    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = 0;
    std::uint8_t damageEvent_ = 0;
    xcb_atom_t activeAtom_ = 0;
};

/// Kaleidra's frame log: one line a frame as it went to the X server, "<steady ns> <selected>".
class FrameLog {
public:
    explicit FrameLog(QString path) : path_(std::move(path)) {}
    const QString& path() const { return path_; }
    void clear() {
        QFile(path_).resize(0);
        frames_.clear();
        read_ = 0;
    }
    /// The first frame after `key` that shows another selection than the frames before it
    /// did: when it went to the server. Waits for it up to `timeoutMs`.
    std::optional<Clock::time_point> selectionShown(Clock::time_point key, int timeoutMs) {
        const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            readMore();
            const auto keyNs = key.time_since_epoch();
            int before = -2;
            for (const auto& [at, selected] : frames_) {
                if (at < keyNs) {
                    before = selected;
                    continue;
                }
                if (before != -2 && selected != before)
                    return Clock::time_point(at);
            }
            if (Clock::now() > end)
                return std::nullopt;
            ::usleep(2000);
        }
    }

private:
    void readMore() {
        QFile file(path_);
        if (!file.open(QIODevice::ReadOnly) || !file.seek(read_))
            return;
        const QByteArray text = file.readAll();
        const qsizetype complete = text.lastIndexOf('\n') + 1;
        read_ += complete;
        for (const QByteArray& line : text.left(complete).split('\n')) {
            const QList<QByteArray> fields = line.split(' ');
            if (fields.size() == 2)
                frames_.emplace_back(std::chrono::nanoseconds(fields[0].toLongLong()),
                                     fields[1].toInt());
        }
    }

    QString path_;
    qint64 read_ = 0;
    std::vector<std::pair<Clock::duration, int>> frames_;
};

struct Samples {
    std::vector<double> open, step, commit;
    int quickTries = 0, quickMisses = 0;
    std::vector<double> frameGaps; // while animating
    double cpuMsPerFrame = -1;     // the switcher's CPU time while animating, per frame
    long rssBeforeKiB = 0;         // started, before its first switch
    long rssKiB = 0;               // five seconds after its last switch
    long rssIdleKiB = 0;           // 35 seconds after it
};

double percentile(std::vector<double> v, double p) {
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(p * double(v.size())))];
}

/// The CPU time the process has used so far (user and system), in milliseconds.
double cpuMs(pid_t pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    // After the command name in parentheses: state is field 3, utime 14 and stime 15.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    const double ticks = fields[11].toDouble() + fields[12].toDouble();
    return ticks * 1000.0 / double(::sysconf(_SC_CLK_TCK));
}

long residentKiB(pid_t pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

class Bench {
public:
    Bench(XDesktop& desktop, Watcher& watch) : desktop_(desktop), watch_(watch) {}

    /// The running switcher's frame log, or none.
    void useFrameLog(FrameLog* log) { frames_ = log; }

    /// Alt+Tab, Tab, release: one sample of each latency.
    void switchOnce(Samples& s, bool record) {
        const xcb_window_t before = watch_.activeWindow();
        desktop_.key(kAlt, true);
        settle(30);
        watch_.drain();
        auto t = Clock::now();
        desktop_.tap(kTab);
        xcb_rectangle_t window{0, 0, 0, 0};
        auto shown = watch_.appearance(2000, window);
        settle(250); // let the opening finish drawing
        watch_.drain();
        auto t2 = Clock::now();
        desktop_.tap(kTab);
        auto stepped = !shown    ? std::nullopt
                       : frames_ ? frames_->selectionShown(t2, 2000)
                                 : watch_.damage(2000, window);
        settle(250);
        watch_.drain();
        auto t3 = Clock::now();
        desktop_.key(kAlt, false);
        auto committed = watch_.activeChange(before, 3000);
        if (record) {
            if (shown)
                s.open.push_back(ms(t, *shown));
            if (stepped)
                s.step.push_back(ms(t2, *stepped));
            if (committed)
                s.commit.push_back(ms(t3, *committed));
        }
        settle(400); // the switcher hides and refreshes
    }

    /// Alt+Tab released within 30 ms; a miss when the previous window does not get focus.
    void quickSwitch(Samples& s, xcb_window_t& current, xcb_window_t& previous) {
        desktop_.key(kAlt, true);
        desktop_.tap(kTab);
        ::usleep(20 * 1000);
        desktop_.key(kAlt, false);
        const bool landed =
            desktop_.waitFor([&] { return watch_.activeWindow() == previous; }, 1500);
        ++s.quickTries;
        if (!landed)
            ++s.quickMisses;
        const xcb_window_t now = watch_.activeWindow();
        if (now != current) {
            previous = current;
            current = now;
        }
        settle(350);
    }

    /// The selection moved every 100 ms for 5 s: gaps between frames while something moves.
    void pacing(Samples& s, pid_t pid) {
        desktop_.key(kAlt, true);
        watch_.drain();
        desktop_.tap(kTab);
        xcb_rectangle_t window{0, 0, 0, 0};
        if (!watch_.appearance(2000, window)) {
            desktop_.key(kAlt, false);
            return;
        }
        settle(500);
        watch_.drain();
        std::vector<Clock::time_point> frames;
        const double cpuBefore = cpuMs(pid);
        for (int i = 0; i < 50; ++i) {
            desktop_.tap(kTab);
            auto more = watch_.damageFor(100, window);
            frames.insert(frames.end(), more.begin(), more.end());
        }
        const double cpu = cpuMs(pid) - cpuBefore;
        desktop_.key(kAlt, false);
        settle(500);
        // Damage reports of one frame arrive together: closer than 2 ms is the same frame.
        std::vector<Clock::time_point> merged;
        for (auto f : frames)
            if (merged.empty() || ms(merged.back(), f) > 2)
                merged.push_back(f);
        for (std::size_t i = 1; i < merged.size(); ++i) {
            const double gap = ms(merged[i - 1], merged[i]);
            if (gap < 100) // a longer gap is an idle moment, not a late frame
                s.frameGaps.push_back(gap);
        }
        if (!merged.empty() && cpuBefore >= 0)
            s.cpuMsPerFrame = cpu / double(merged.size());
    }

    void settle(int ms) { ::usleep(static_cast<useconds_t>(ms) * 1000); }

private:
    XDesktop& desktop_;
    Watcher& watch_;
    FrameLog* frames_ = nullptr;
};

struct Switcher {
    QString name;
    std::function<pid_t()> start;
    bool logsFrames = false;
};

/// The ratio of two medians.
double medianRatio(const std::vector<double>& a, const std::vector<double>& b) {
    return percentile(a, 0.5) / percentile(b, 0.5);
}

/// The share of frame gaps within one frame at 60 Hz, in per cent.
double withinBudget(const std::vector<double>& gaps) {
    if (gaps.empty())
        return -1;
    const auto within = std::count_if(gaps.begin(), gaps.end(), [](double g) { return g <= 16.7; });
    return 100.0 * double(within) / double(gaps.size());
}

/// The scene table: for each window count the empty overlay, each real one (Kaleidra, and
/// what --also added) and its ratios to the empty one.
template <typename Rows> void printScene(const Rows& rows, const QString& empty) {
    std::printf("%-8s %-9s | %9s | %8s %8s | %7s | %8s %8s | %8s %8s\n", "windows", "scene",
                "CPU/frame", "gap p50", "p95", "≤16.7ms", "open p50", "p95", "step p50", "p95");
    for (const auto& row : rows) {
        const auto& floor = row.samples.at(empty);
        auto print = [&](const QString& name, const auto& s) {
            std::printf("%-8d %-9s | %9.1f | %8.1f %8.1f | %6.0f%% | %8.1f %8.1f | %8.1f %8.1f\n",
                        row.count, qPrintable(name), s.cpuMsPerFrame, percentile(s.frameGaps, 0.5),
                        percentile(s.frameGaps, 0.95), withinBudget(s.frameGaps),
                        percentile(s.open, 0.5), percentile(s.open, 0.95), percentile(s.step, 0.5),
                        percentile(s.step, 0.95));
        };
        print(empty, floor);
        for (const auto& [name, s] : row.samples) {
            if (name == empty)
                continue;
            print(name, s);
            std::printf("%-8d %-9s | %9.2f | %8.2f %8s | %7s | %8.2f %8s | %8.2f %8s\n", row.count,
                        "  ratio", s.cpuMsPerFrame / floor.cpuMsPerFrame,
                        medianRatio(s.frameGaps, floor.frameGaps), "", "",
                        medianRatio(s.open, floor.open), "", medianRatio(s.step, floor.step), "");
        }
    }
    std::printf("\n(ms; ratio = the scene above / %s; CPU/frame: the process's CPU time while "
                "the selection moves every 100 ms for 5 s, per frame; gaps between frames while "
                "it moves, with the share within 16.7 ms; step: Tab → the first frame that shows "
                "the new selection)\n",
                qPrintable(empty));
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    const QString kKaleidra = QStringLiteral("kaleidra"), kEmpty = QStringLiteral("empty");
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: bench_switch KALEIDRA_BINARY [--counts 10,50,200] [--runs N] "
                             "[--rounds N] [--quick N] [--peer alttab] [--also NAME=BINARY] "
                             "[--also-env VARIABLE=VALUE] [--scene EMPTY_QML]\n");
        return 2;
    }
    const QString kaleidra = args[1];
    auto option = [&](const char* name, const QString& fallback) {
        const int i = args.indexOf(QString::fromLatin1(name));
        return i > 0 && i + 1 < args.size() ? args[i + 1] : fallback;
    };
    QList<int> counts;
    for (const QString& c : option("--counts", "10,50,200").split(','))
        counts << c.toInt();
    const int runs = option("--runs", "20").toInt();
    const int rounds = option("--rounds", "2").toInt();
    const int quickTries = option("--quick", "50").toInt();
    const QString peer = option("--peer", "alttab");
    // Another Kaleidra in the same run (an earlier build, say), named as given.
    const QString also = option("--also", QString());
    const QString alsoEnv = option("--also-env", QString());
    // The scene benchmark: the overlay against the same window with this empty scene.
    const QString emptyScene = option("--scene", QString());
    if (!emptyScene.isEmpty() && !QFile::exists(emptyScene)) {
        std::fprintf(stderr, "no scene %s\n", qPrintable(emptyScene));
        return 2;
    }
    QTemporaryFile frameFile;
    if (!frameFile.open()) {
        std::fprintf(stderr, "no temporary file for the frame log\n");
        return 1;
    }
    FrameLog frameLog(frameFile.fileName());

    std::printf("Switch latency, Xvfb %dx%d + openbox; %d rounds of %d switches per switcher and "
                "window count, after a warm-up; quick switches: %d each.\n\n",
                kScreen.width(), kScreen.height(), rounds, runs, quickTries);

    struct Row {
        int count;
        std::map<QString, Samples> samples;
    };
    std::vector<Row> rows;

    for (int n : counts) {
        XDesktop desktop;
        QString error;
        if (!desktop.start(&error, 1, kScreen)) {
            std::fprintf(stderr, "no desktop: %s\n", qPrintable(error));
            return 1;
        }
        std::vector<XDesktop::Client> clients;
        for (int i = 0; i < n; ++i) {
            // Cascaded, mid-sized, each its own colour; none redraws by itself.
            auto c = desktop.startClient(
                {"--title", QStringLiteral("Window %1").arg(i), "--size", "900x600", "--color",
                 QStringLiteral("%1").arg((i * 2654435761u) & 0xffffff, 6, 16, QLatin1Char('0'))});
            if (!c) {
                std::fprintf(stderr, "client %d did not start\n", i);
                return 1;
            }
            clients.push_back(*c);
        }
        Watcher watch;
        if (!watch.open()) {
            std::fprintf(stderr, "no Damage extension\n");
            return 1;
        }
        Bench bench(desktop, watch);
        QTemporaryDir home;
        // Each Kaleidra logs its frames for the probe; the variables reach only that start.
        auto startKaleidra = [&](const QString& binary, const QString& scene) {
            frameLog.clear();
            qputenv("KALEIDRA_FRAME_LOG", QFile::encodeName(frameLog.path()));
            if (!scene.isEmpty())
                qputenv("KALEIDRA_OVERLAY_SCENE", QFile::encodeName(scene));
            const pid_t pid = desktop.startKaleidra(binary, home.path());
            qunsetenv("KALEIDRA_FRAME_LOG");
            qunsetenv("KALEIDRA_OVERLAY_SCENE");
            return pid;
        };
        std::vector<Switcher> switchers;
        if (!emptyScene.isEmpty())
            switchers.push_back(
                {kEmpty, [&] { return startKaleidra(kaleidra, emptyScene); }, true});
        switchers.push_back({kKaleidra, [&] { return startKaleidra(kaleidra, {}); }, true});
        if (emptyScene.isEmpty())
            switchers.push_back({peer, [&] {
                                     const pid_t pid = desktop.spawn({peer, "-w", "1", "-d", "1"});
                                     // It grabs the keys once it has read the window list.
                                     ::usleep(1500 * 1000);
                                     return pid;
                                 }});
        if (also.contains(QLatin1Char('=')))
            switchers.push_back({also.section(QLatin1Char('='), 0, 0),
                                 [&] {
                                     const QByteArray variable =
                                         alsoEnv.section(QLatin1Char('='), 0, 0).toUtf8();
                                     if (!variable.isEmpty())
                                         qputenv(variable.constData(),
                                                 alsoEnv.section(QLatin1Char('='), 1).toUtf8());
                                     const pid_t pid =
                                         startKaleidra(also.section(QLatin1Char('='), 1), {});
                                     if (!variable.isEmpty())
                                         qunsetenv(variable.constData());
                                     return pid;
                                 },
                                 true});
        Row row{n, {}};
        for (int round = 0; round < rounds; ++round)
            for (auto& sw : switchers) {
                const pid_t pid = sw.start();
                if (pid <= 0) {
                    std::fprintf(stderr, "%s did not start\n", qPrintable(sw.name));
                    return 1;
                }
                ::usleep(1000 * 1000);
                bench.useFrameLog(sw.logsFrames ? &frameLog : nullptr);
                Samples& s = row.samples[sw.name];
                s.rssBeforeKiB = residentKiB(pid);
                for (int i = 0; i < 3; ++i)
                    bench.switchOnce(s, false); // warm-up
                for (int i = 0; i < runs; ++i)
                    bench.switchOnce(s, true);
                if (round == rounds - 1) {
                    // Two windows in a known order, then quick switches between them.
                    desktop.sendRootMessage(clients[0].window, "_NET_ACTIVE_WINDOW", {2, 0, 0});
                    ::usleep(300 * 1000);
                    desktop.sendRootMessage(clients[1].window, "_NET_ACTIVE_WINDOW", {2, 0, 0});
                    ::usleep(600 * 1000);
                    xcb_window_t current = watch.activeWindow(), previous = clients[0].window;
                    for (int i = 0; i < quickTries; ++i)
                        bench.quickSwitch(s, current, previous);
                    if (n == 50 || counts.size() == 1 || !emptyScene.isEmpty())
                        bench.pacing(s, pid);
                    ::usleep(5000 * 1000);
                    s.rssKiB = residentKiB(pid);
                    if (emptyScene.isEmpty()) {
                        ::usleep(30000 * 1000);
                        s.rssIdleKiB = residentKiB(pid);
                    }
                }
                ::kill(pid, SIGTERM);
                desktop.waitForExit(pid, 5000);
                ::usleep(300 * 1000);
            }
        rows.push_back(std::move(row));
        std::fprintf(stderr, "[bench] %d windows done\n", n);
    }

    const QString& k = kKaleidra;
    if (!emptyScene.isEmpty()) {
        printScene(rows, kEmpty);
        return 0;
    }
    std::printf("%-8s %-9s | %8s %8s | %8s %8s | %8s %8s | %6s | %9s %9s %8s\n", "windows",
                "switcher", "open p50", "p95", "step p50", "p95", "commit50", "p95", "quick",
                "RSS start", "RSS after", "RSS idle");
    for (const auto& row : rows) {
        for (const auto& [name, s] : row.samples)
            std::printf("%-8d %-9s | %8.1f %8.1f | %8.1f %8.1f | %8.1f %8.1f | %2d/%-3d | %9.1f "
                        "%9.1f %8.1f\n",
                        row.count, qPrintable(name), percentile(s.open, 0.5),
                        percentile(s.open, 0.95), percentile(s.step, 0.5), percentile(s.step, 0.95),
                        percentile(s.commit, 0.5), percentile(s.commit, 0.95), s.quickMisses,
                        s.quickTries, double(s.rssBeforeKiB) / 1024, double(s.rssKiB) / 1024,
                        double(s.rssIdleKiB) / 1024);
        const auto& a = row.samples.at(k);
        const auto& b = row.samples.at(peer);
        std::printf("%-8d %-9s | %8.2f %8s | %8.2f %8s | %8.2f %8s |\n", row.count, "ratio",
                    medianRatio(a.open, b.open), "", medianRatio(a.step, b.step), "",
                    medianRatio(a.commit, b.commit), "");
    }
    std::printf("\n(ms; ratio = kaleidra / %s of the medians; quick = misses/tries; RSS in MiB "
                "once started, five seconds after the last switch and 35 seconds after it; a "
                "switcher that missed a reading leaves fewer samples)\n",
                qPrintable(peer));
    if (rows.size() >= 2) {
        const auto& first = rows.front();
        const auto& last = rows.back();
        for (const QString& name : {k, peer}) {
            const double slope =
                double(last.samples.at(name).rssKiB - first.samples.at(name).rssKiB) / 1024 /
                (last.count - first.count);
            std::printf("resident memory per listed window, %s: %.2f MiB (from %d to %d windows)\n",
                        qPrintable(name), slope, first.count, last.count);
        }
    }
    std::printf("\nFrame pacing (selection moved every 100 ms for 5 s; gaps between frames while "
                "the cards move):\n");
    for (const auto& row : rows)
        for (const auto& [name, s] : row.samples) {
            if (s.frameGaps.empty())
                continue;
            std::printf("%d windows, %s: %zu frames, %.0f %% within 16.7 ms of the previous, "
                        "median gap %.1f ms, p95 %.1f ms, CPU %.1f ms a frame\n",
                        row.count, qPrintable(name), s.frameGaps.size() + 1,
                        withinBudget(s.frameGaps), percentile(s.frameGaps, 0.5),
                        percentile(s.frameGaps, 0.95), s.cpuMsPerFrame);
        }
    return 0;
}
