/*
 * Implements every platform interface the core uses over one in-memory desktop of applications,
 * windows, browser tabs, permissions, taps, defaults, sounds and login state, all guarded by the
 * single mutex_, and gives tests the FakeControl face to arrange that desktop and read back what
 * the core asked for. In manual threading, main and background work wait in plain queues until
 * drain() runs them; in Real threading they go to a MainQueue and a four-thread pool. Delayed work
 * always waits in delayed_ until advanceClock() moves the fake clock past its due time. Handlers,
 * hooks and callbacks are copied out under the lock and run after it is released, so one that
 * calls back into the platform does not run under the lock.
 */
#include "platform/fake/FakePlatform.h"

#include "platform/ThumbnailSize.h"

#include <QCoreApplication>
#include <QPainter>
#include <QVariant>
#include <algorithm>

namespace kaleidra::platform::fake {

// The Sound that loadSound() hands out; it writes "play NAME" and "stop NAME" into its owner's
// sound log, and since it holds its owner by reference it must not outlive that FakePlatform.
class FakePlatform::FakeSound final : public Sound {
public:
    FakeSound(FakePlatform& owner, QString name) : owner_(owner), name_(std::move(name)) {}
    // playing_ is set by play() and cleared only by stop(), so a played sound keeps reporting true
    // until it is stopped.
    bool isPlaying() override { return playing_; }
    void stop() override {
        playing_ = false;
        owner_.logSound(QStringLiteral("stop ") + name_);
    }
    void play() override {
        // A short click: it is still "playing" until the next call looks at it.
        playing_ = true;
        owner_.logSound(QStringLiteral("play ") + name_);
    }

private:
    FakePlatform& owner_;
    QString name_;
    bool playing_ = false;
};

// Only Threading::Real creates realMain_ and pool_; otherwise both stay null, async() and
// background() fall back to the manual queues, and waitForBackgroundWork() does nothing.
FakePlatform::FakePlatform(Threading threading) : threading_(threading) {
    if (threading_ == Threading::Real) {
        realMain_ = std::make_unique<MainQueue>();
        pool_ = std::make_unique<WorkerPool>(4);
    }
}

FakePlatform::~FakePlatform() {
    // Pool tasks finish first, so none of them is still running while the members below are torn
    // down.
    waitForBackgroundWork();
    // A listing the core gave up on (a browser that answers late) ends before the desktop goes.
    std::unique_lock lock(mutex_);
    // listTabs() decrements listingsUnderWay_ and notifies after its hook returns; a tab-listing
    // hook that never returns keeps this wait from ever ending.
    listingEnded_.wait(lock, [this] { return listingsUnderWay_ == 0; });
}

Platform FakePlatform::platform() {
    // Every interface pointer is this same object and none is owned, so the FakePlatform must
    // outlive the returned Platform.
    Platform p;
    p.windowServer = this;
    p.windowControl = this;
    p.keyboard = this;
    p.permissions = this;
    p.tabs = this;
    p.workspace = this;
    p.defaults = this;
    p.sounds = this;
    p.haptics = this;
    p.loginItems = this;
    p.clock = this;
    p.dispatcher = this;
    p.desktopKeys = this;
    p.notifications = this;
    p.placeholderWindows = true;
    // The same X11 vocabulary that isRunningFromInstallLocation() and installForUser() read.
    p.words = &Vocabulary::x11();
    return p;
}

// ---- queues -------------------------------------------------------------------------

void FakePlatform::runBackground() {
    // Pops one task at a time under the lock and runs it unlocked, so a task may queue more
    // background work, which this same loop then runs; it returns once the queue is empty when
    // checked.
    for (;;) {
        Task task;
        {
            std::lock_guard lock(mutex_);
            if (backgroundQueue_.empty())
                return;
            task = std::move(backgroundQueue_.front());
            backgroundQueue_.pop_front();
        }
        task();
    }
}

// Same pattern as runBackground(): tasks queued by a running main task are picked up before this
// returns.
void FakePlatform::runMain() {
    for (;;) {
        Task task;
        {
            std::lock_guard lock(mutex_);
            if (mainQueue_.empty())
                return;
            task = std::move(mainQueue_.front());
            mainQueue_.pop_front();
        }
        task();
    }
}

void FakePlatform::drain() {
    // Alternates a background pass and a main pass until both queues are empty at the start of a
    // round. Example: a main task that queues background work, which queues main work, takes two
    // rounds to run and a third to see both queues empty. Work that keeps requeueing itself hits
    // the 10000-round cap. Only the manual queues are drained; delayed tasks need advanceClock()
    // first.
    for (int round = 0; round < 10000; ++round) {
        {
            std::lock_guard lock(mutex_);
            if (mainQueue_.empty() && backgroundQueue_.empty())
                return;
        }
        runBackground();
        runMain();
    }
    qFatal("FakePlatform::drain: work keeps queueing more work");
}

// In manual threading there is no pool; background work there runs only through drain().
void FakePlatform::waitForBackgroundWork() {
    if (pool_)
        pool_->waitForDone();
}

// Never runs the task at once: in manual threading it waits in mainQueue_ until runMain() or
// drain().
void FakePlatform::async(Task task) {
    if (realMain_) {
        realMain_->post(std::move(task));
        return;
    }
    std::lock_guard lock(mutex_);
    mainQueue_.push_back(std::move(task));
}

void FakePlatform::asyncAfter(double seconds, Task task) {
    std::lock_guard lock(mutex_);
    // A negative delay clamps to zero, so the task is due now but still waits for the next
    // advanceClock(), even advanceClock(0). delayedOrder_ keeps tasks with the same due time in
    // the order they were scheduled.
    delayed_.push_back({now_ + std::max(0.0, seconds), delayedOrder_++, std::move(task)});
}

// In manual threading the quality of service is ignored and the task joins backgroundQueue_.
void FakePlatform::background(QualityOfService qos, Task task) {
    if (pool_) {
        pool_->start(qos, std::move(task));
        return;
    }
    std::lock_guard lock(mutex_);
    backgroundQueue_.push_back(std::move(task));
}

void FakePlatform::advanceClock(double seconds) {
    std::vector<Delayed> due;
    {
        std::lock_guard lock(mutex_);
        now_ += seconds;
        // stable_partition keeps tasks not yet due (due > now_) at the front and moves every task
        // whose due time has been reached to the back, where they are split off. Example: at now_
        // 0, tasks due at 1.0 and 5.0; advanceClock(2) takes only the first.
        auto split = std::stable_partition(delayed_.begin(), delayed_.end(),
                                           [&](const Delayed& d) { return d.due > now_; });
        std::move(split, delayed_.end(), std::back_inserter(due));
        delayed_.erase(split, delayed_.end());
    }
    // Earlier deadlines are queued first and equal deadlines keep scheduling order. Example: A due
    // 2.0 (order 0) and B due 1.0 (order 1), then advanceClock to 3: B is queued before A.
    std::sort(due.begin(), due.end(), [](const Delayed& a, const Delayed& b) {
        return a.due != b.due ? a.due < b.due : a.order < b.order;
    });
    // Due tasks only join the main queue here; in manual threading they run at the next drain(),
    // and anything they schedule with asyncAfter(0) waits for a further advanceClock().
    for (auto& d : due)
        async(std::move(d.task));
}

// Fake time: only advanceClock() moves it; no wall clock is read.
double FakePlatform::now() {
    std::lock_guard lock(mutex_);
    return now_;
}

// ---- desktop --------------------------------------------------------------------------

void FakePlatform::addAppWindow(std::int32_t pid, const QString& app, std::uint32_t number,
                                const QString& title, QRectF bounds) {
    // Test helper that creates the owning application on first use, with a derived id, location
    // and icon, then adds the window in front. Example: pid 5 and app "Editor" give hue (5 * 37) %
    // 360 = 185, id "org.example.editor" and location "/usr/bin/editor"; window number 7 gets hue
    // (7 * 53) % 360 = 11.
    bool known;
    {
        std::lock_guard lock(mutex_);
        known = appLocked(pid).has_value();
    }
    if (!known) {
        QImage icon(16, 16, QImage::Format_ARGB32_Premultiplied);
        icon.fill(QColor::fromHsv(static_cast<int>((pid * 37) % 360), 200, 220));
        addApplication({pid, app, QStringLiteral("org.example.") + app.toLower(),
                        QStringLiteral("/usr/bin/") + app.toLower(), ActivationPolicy::Regular,
                        icon});
    }
    FakeWindow w;
    w.number = number;
    w.pid = pid;
    w.ownerName = app;
    w.title = title;
    w.bounds = bounds;
    w.color = QColor::fromHsv(static_cast<int>((number * 53) % 360), 160, 200);
    addWindow(w);
}

void FakePlatform::addApplication(const FakeApp& app) {
    std::lock_guard lock(mutex_);
    // Replaces any application with the same pid, so pids in apps_ stay unique; the replacement
    // goes to the end, and runningApplications() then lists it last.
    std::erase_if(apps_, [&](const FakeApp& a) { return a.pid == app.pid; });
    apps_.push_back(app);
}

void FakePlatform::removeApplication(std::int32_t pid) {
    std::lock_guard lock(mutex_);
    // The application's windows stay in windows_, and frontmost_ may still name the pid;
    // frontmostApplication() then answers nullopt.
    std::erase_if(apps_, [&](const FakeApp& a) { return a.pid == pid; });
}

void FakePlatform::setActivationPolicy(std::int32_t pid, ActivationPolicy policy) {
    std::lock_guard lock(mutex_);
    // An unknown pid changes nothing; the same holds for setIcon() below.
    for (auto& a : apps_)
        if (a.pid == pid)
            a.policy = policy;
}

void FakePlatform::setIcon(std::int32_t pid, std::optional<QImage> icon) {
    std::lock_guard lock(mutex_);
    for (auto& a : apps_)
        if (a.pid == pid)
            a.icon = icon;
}

void FakePlatform::setFrontmostApplication(std::optional<std::int32_t> pid) {
    std::lock_guard lock(mutex_);
    // The pid need not name a known application; frontmostApplication() answers nullopt for one
    // that does not.
    frontmost_ = pid;
}

void FakePlatform::addWindow(const FakeWindow& window) {
    std::lock_guard lock(mutex_);
    // Index 0 is the frontmost window and copyWindowList() reports windows in this order; window
    // numbers are not checked for duplicates.
    windows_.insert(windows_.begin(), window);
}

void FakePlatform::raiseWindow(std::uint32_t number) {
    std::lock_guard lock(mutex_);
    auto it = std::find_if(windows_.begin(), windows_.end(),
                           [&](const FakeWindow& w) { return w.number == number; });
    // rotate() moves the found window to index 0 and shifts the ones before it back by one,
    // keeping their order: [A, B, C] with C raised becomes [C, A, B]. An unknown number changes
    // nothing.
    if (it != windows_.end())
        std::rotate(windows_.begin(), it, it + 1);
}

void FakePlatform::setWindowMinimized(std::uint32_t number, bool minimized) {
    std::lock_guard lock(mutex_);
    // This and the setters below change every window with that number and ignore unknown numbers.
    for (auto& w : windows_)
        if (w.number == number)
            w.minimized = minimized;
}

void FakePlatform::setWindowOnCurrentDesktop(std::uint32_t number, bool onCurrent) {
    std::lock_guard lock(mutex_);
    for (auto& w : windows_)
        if (w.number == number)
            w.onCurrentDesktop = onCurrent;
}

void FakePlatform::setWindowTitle(std::uint32_t number, const QString& title) {
    std::lock_guard lock(mutex_);
    for (auto& w : windows_)
        if (w.number == number)
            w.title = title;
}

void FakePlatform::setWindowColor(std::uint32_t number, QColor color) {
    std::lock_guard lock(mutex_);
    for (auto& w : windows_)
        if (w.number == number)
            w.color = color;
}

void FakePlatform::removeWindow(std::uint32_t number) {
    std::lock_guard lock(mutex_);
    // Removes every window with that number; the recorded captures and the content-changed mark
    // for it stay as they are.
    std::erase_if(windows_, [&](const FakeWindow& w) { return w.number == number; });
}

std::vector<FakeWindow> FakePlatform::windows() const {
    std::lock_guard lock(mutex_);
    // A copy taken under the lock; later changes to the desktop do not show in it.
    return windows_;
}

void FakePlatform::setRawWindowList(std::optional<std::vector<WindowListEntry>> entries) {
    std::lock_guard lock(mutex_);
    // While set, copyWindowList() answers this instead of building a list from windows_.
    rawList_ = std::move(entries);
}

void FakePlatform::clearRawWindowList() {
    std::lock_guard lock(mutex_);
    rawList_.reset();
}

void FakePlatform::setWindowListHook(std::function<void()> hook) {
    std::lock_guard lock(mutex_);
    listHook_ = std::move(hook);
}

// ---- window server --------------------------------------------------------------------

std::optional<std::vector<WindowListEntry>> FakePlatform::copyWindowList() {
    std::function<void()> hook;
    {
        std::lock_guard lock(mutex_);
        // The hook is copied under the lock but run without it, on the calling thread, before the
        // list is built, so a hook that changes the desktop sees its change in this same answer.
        hook = listHook_;
    }
    if (hook)
        hook();
    std::lock_guard lock(mutex_);
    if (rawList_)
        return *rawList_;
    std::vector<WindowListEntry> list;
    // Minimized windows and windows on other desktops are listed too, with their flags set;
    // filtering them out is left to the caller.
    for (const auto& w : windows_) {
        WindowListEntry e;
        e.kind = w.kind;
        e.ownerPID = w.pid;
        e.ownerName = w.ownerName;
        e.alpha = w.alpha;
        e.number = w.number;
        e.name = w.title;
        e.bounds = WindowBounds{w.bounds.x(), w.bounds.y(), w.bounds.width(), w.bounds.height()};
        e.isMinimized = w.minimized;
        e.isOnCurrentDesktop = w.onCurrentDesktop;
        list.push_back(std::move(e));
    }
    return list;
}

std::optional<QImage> FakePlatform::captureWindow(std::uint32_t number, const QRectF& bounds) {
    QColor color = Qt::gray;
    {
        std::lock_guard lock(mutex_);
        // Every attempt is recorded and clears the content-changed mark, including attempts that
        // then fail.
        captures_.push_back(number);
        changed_.erase(number);
        // Either the all-windows flag or this number's own flag makes the capture fail.
        if (captureFailsAll_ || captureFails_.count(number))
            return std::nullopt;
        auto it = std::find_if(windows_.begin(), windows_.end(),
                               [&](const FakeWindow& w) { return w.number == number; });
        // A number with no fake window still gets a picture, in gray.
        if (it != windows_.end())
            color = it->color;
    }
    // Small pictures: a tenth of what a real backend sends is plenty for tests.
    const QSize full = thumbnailPixelSize(bounds.size(), 1.0);
    // The size comes from the bounds the caller passed, not from the window's stored bounds; an
    // empty size fails after the attempt was recorded. Example: if thumbnailPixelSize gives
    // 400x300, the picture is 40x30; anything under ten pixels on a side becomes 1.
    if (full.isEmpty())
        return std::nullopt;
    QImage image(std::max(1, full.width() / 10), std::max(1, full.height() / 10),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    // The "window" text tag lets a test tell which window a picture was taken of.
    image.setText(QStringLiteral("window"), QString::number(number));
    return image;
}

void FakePlatform::markContentChanged(std::uint32_t number) {
    std::lock_guard lock(mutex_);
    // The mark stays until the next captureWindow() of that number clears it.
    changed_.insert(number);
}

std::optional<bool> FakePlatform::contentChangedSinceCapture(std::uint32_t number) {
    std::lock_guard lock(mutex_);
    // This fake always answers a value, never nullopt.
    return changed_.count(number) > 0;
}

void FakePlatform::setCaptureFails(bool fails) {
    std::lock_guard lock(mutex_);
    // The all-windows flag and the per-number set are separate: clearing this leaves numbers
    // marked by the other overload still failing.
    captureFailsAll_ = fails;
}

void FakePlatform::setCaptureFails(std::uint32_t number, bool fails) {
    std::lock_guard lock(mutex_);
    if (fails)
        captureFails_.insert(number);
    else
        captureFails_.erase(number);
}

std::vector<std::uint32_t> FakePlatform::captures() const {
    std::lock_guard lock(mutex_);
    // In attempt order, with failed attempts and repeats included.
    return captures_;
}

void FakePlatform::clearCaptures() {
    std::lock_guard lock(mutex_);
    captures_.clear();
}

// ---- workspace ------------------------------------------------------------------------

std::optional<FakeApp> FakePlatform::appLocked(std::int32_t pid) const {
    // Must be called with mutex_ held; every caller here locks first. Returns a copy of the first
    // application with that pid.
    for (const auto& a : apps_)
        if (a.pid == pid)
            return a;
    return std::nullopt;
}

RunningApplication FakePlatform::describe(const FakeApp& app) const {
    // The fake application's name becomes localizedName; the braces follow RunningApplication's
    // field order.
    return {app.pid, app.policy, app.applicationId, app.location, app.name, app.icon};
}

std::vector<RunningApplication> FakePlatform::runningApplications() {
    std::lock_guard lock(mutex_);
    std::vector<RunningApplication> list;
    // Every application is listed in apps_ order, whatever its activation policy.
    for (const auto& a : apps_)
        list.push_back(describe(a));
    return list;
}

std::optional<RunningApplication> FakePlatform::runningApplication(std::int32_t pid) {
    std::lock_guard lock(mutex_);
    if (auto app = appLocked(pid))
        return describe(*app);
    return std::nullopt;
}

std::optional<RunningApplication> FakePlatform::frontmostApplication() {
    std::lock_guard lock(mutex_);
    if (!frontmost_)
        return std::nullopt;
    // A frontmost_ that names a removed or unknown pid answers nullopt rather than a bare
    // description.
    if (auto app = appLocked(*frontmost_))
        return describe(*app);
    return std::nullopt;
}

QString FakePlatform::currentApplicationPath() {
    std::lock_guard lock(mutex_);
    return applicationPath_;
}

// The fake installs as Kaleidra on Linux does: where its words put an installed copy.
bool FakePlatform::isRunningFromInstallLocation() {
    // An exact comparison: true only after setApplicationPath() sets that vocabulary's
    // installedApplication.
    return currentApplicationPath() == Vocabulary::x11().installedApplication;
}

InstallResult FakePlatform::installForUser(const QImage&) {
    // The icon is ignored and the install always succeeds, but applicationPath_ is not changed, so
    // isRunningFromInstallLocation() keeps its answer until the test sets the path.
    return {Vocabulary::x11().installedApplication, std::nullopt};
}

bool FakePlatform::canOpenTriggerSettings() { return true; }

bool FakePlatform::openTriggerSettings() {
    // Goes through openUrl(), so the request shows in openedUrls() and always succeeds.
    return openUrl(QUrl(QStringLiteral("settings:keyboard-shortcuts")));
}

void FakePlatform::setApplicationPath(const QString& path) {
    std::lock_guard lock(mutex_);
    applicationPath_ = path;
}

bool FakePlatform::openUrl(const QUrl& url) {
    std::lock_guard lock(mutex_);
    // Records the URL's string form and answers true whatever the scheme.
    openedUrls_ << url.toString();
    return true;
}

QStringList FakePlatform::openedUrls() const {
    std::lock_guard lock(mutex_);
    return openedUrls_;
}

std::optional<QImage> FakePlatform::iconForFile(const QString& path) {
    // Any path, existing or not, gets a 16x16 blue icon carrying the path under the "path" text
    // key.
    QImage icon(16, 16, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::blue);
    icon.setText(QStringLiteral("path"), path);
    return icon;
}

ObserverId
FakePlatform::observeApplicationActivated(std::function<void(const Activation&)> handler) {
    std::lock_guard lock(mutex_);
    // nextId_ is shared with taps and monitors, so an id is in at most one of the observer maps
    // and removeObserver() can erase it from both.
    const ObserverId id = nextId_++;
    activationObservers_[id] = std::move(handler);
    return id;
}

ObserverId FakePlatform::observeWindowListChanged(std::function<void()> handler) {
    std::lock_guard lock(mutex_);
    const ObserverId id = nextId_++;
    windowListObservers_[id] = std::move(handler);
    return id;
}

void FakePlatform::removeObserver(ObserverId observer) {
    std::lock_guard lock(mutex_);
    activationObservers_.erase(observer);
    windowListObservers_.erase(observer);
}

void FakePlatform::postApplicationActivated(std::int32_t pid) { postActivation(pid, std::nullopt); }

void FakePlatform::postWindowActivated(std::int32_t pid, std::uint32_t number) {
    postActivation(pid, number);
}

void FakePlatform::postActivation(std::int32_t pid, std::optional<std::uint32_t> window) {
    std::vector<std::function<void(const Activation&)>> handlers;
    Activation activation;
    activation.window = window;
    {
        std::lock_guard lock(mutex_);
        // The pid becomes frontmost even when no application has it; handlers then get a bare
        // description with only the pid and Regular policy.
        frontmost_ = pid;
        auto found = appLocked(pid);
        activation.application =
            found ? describe(*found)
                  : RunningApplication{pid, ActivationPolicy::Regular, {}, {}, {}, {}};
        for (const auto& [id, h] : activationObservers_)
            handlers.push_back(h);
    }
    // Handlers run synchronously on the thread that posted the notice, after the lock is released.
    for (auto& h : handlers)
        h(activation);
}

void FakePlatform::postWindowListChanged() {
    std::vector<std::function<void()>> handlers;
    {
        std::lock_guard lock(mutex_);
        for (const auto& [id, h] : windowListObservers_)
            handlers.push_back(h);
    }
    // As with activations, handlers run synchronously on the posting thread, outside the lock.
    for (auto& h : handlers)
        h();
}

// ---- browsers -------------------------------------------------------------------------

namespace {
/// The tab a target names: its position while that tab still shows the address, else the
/// first tab with the address; nullopt for none.
std::optional<std::size_t> findTab(const std::vector<BrowserTab>& tabs, const TabTarget& target) {
    // First pass: the exact tab, still at the window and position the target recorded and still
    // showing its address.
    for (std::size_t i = 0; i < tabs.size(); ++i)
        if (tabs[i].window == target.window && tabs[i].tab == target.tab &&
            tabs[i].address == target.address)
            return i;
    // Second pass: the tab moved or was reordered, so the first tab anywhere showing the address
    // wins. Example: target window 1, tab 3, address X; tab 3 now shows another address and tab 5
    // shows X, so tab 5 is chosen.
    for (std::size_t i = 0; i < tabs.size(); ++i)
        if (tabs[i].address == target.address)
            return i;
    return std::nullopt;
}
} // namespace

void FakePlatform::setBrowserTabs(const QString& browser, TabListing listing) {
    std::lock_guard lock(mutex_);
    // Replaces the browser's whole listing; selectTab() and closeTab() work on this stored copy.
    browserTabs_[browser] = std::move(listing);
}

void FakePlatform::setTabListingHook(std::function<void(const QString&)> hook) {
    std::lock_guard lock(mutex_);
    tabListingHook_ = std::move(hook);
}

int FakePlatform::tabListings(const QString& browser) const {
    std::lock_guard lock(mutex_);
    // Counts every listTabs() call, including ones for browsers with no listing.
    const auto it = tabListings_.find(browser);
    return it == tabListings_.end() ? 0 : it->second;
}

QString FakePlatform::activeTab(const QString& browser) const {
    std::lock_guard lock(mutex_);
    const auto it = activeTabs_.find(browser);
    // Set only by selectTab(), as "window:tab".
    return it == activeTabs_.end() ? QString() : it->second;
}

TabListing FakePlatform::listTabs(const QString& browser) {
    std::function<void(const QString&)> hook;
    {
        std::lock_guard lock(mutex_);
        // The call is counted and marked as under way before the hook runs, so the destructor
        // waits for a hook that is still blocking.
        ++tabListings_[browser];
        ++listingsUnderWay_;
        hook = tabListingHook_;
    }
    // Runs unlocked on the asking thread, so a test can hold the answer back to play a slow
    // browser.
    if (hook)
        hook(browser);
    std::lock_guard lock(mutex_);
    --listingsUnderWay_;
    listingEnded_.notify_all();
    const auto it = browserTabs_.find(browser);
    // A browser with no listing answers an error and no tabs.
    if (it == browserTabs_.end())
        return {QStringLiteral("%1 does not answer").arg(browser), {}};
    return it->second;
}

bool FakePlatform::selectTab(const TabTarget& target) {
    std::lock_guard lock(mutex_);
    const auto it = browserTabs_.find(target.browser);
    // False only when the browser has no listing or its listing is not ok; with a usable listing
    // it answers true even when no tab matches, leaving activeTab() unchanged.
    if (it == browserTabs_.end() || !it->second.ok())
        return false;
    if (const auto i = findTab(it->second.tabs, target)) {
        const BrowserTab& tab = it->second.tabs[*i];
        // Example: window 2, tab 4 is recorded as "2:4".
        activeTabs_[target.browser] = QStringLiteral("%1:%2").arg(tab.window).arg(tab.tab);
    }
    return true;
}

bool FakePlatform::closeTab(const TabTarget& target) {
    std::lock_guard lock(mutex_);
    const auto it = browserTabs_.find(target.browser);
    if (it == browserTabs_.end() || !it->second.ok())
        return false;
    // The matched tab leaves the stored listing, so the next listTabs() answers without it; like
    // selectTab(), a missing match still answers true.
    if (const auto i = findTab(it->second.tabs, target))
        it->second.tabs.erase(it->second.tabs.begin() + static_cast<std::ptrdiff_t>(*i));
    return true;
}

// ---- windows --------------------------------------------------------------------------

std::optional<std::uint32_t> FakePlatform::activeWindow() const {
    std::lock_guard lock(mutex_);
    // Set only by activate(); nullopt until the first successful activation.
    return activeWindow_;
}

bool FakePlatform::activate(const WindowRef& window) {
    std::lock_guard lock(mutex_);
    // Both number and pid must match; the ref's title is not compared.
    auto it = std::find_if(windows_.begin(), windows_.end(), [&](const FakeWindow& w) {
        return w.number == window.number && w.pid == window.pid;
    });
    if (it == windows_.end())
        return false;
    // Activating unminimizes the window, brings it to the current desktop and raises it to index
    // 0; no activation observers are called.
    it->minimized = false;
    it->onCurrentDesktop = true;
    std::rotate(windows_.begin(), it, it + 1);
    activeWindow_ = window.number;
    frontmost_ = window.pid;
    return true;
}

bool FakePlatform::activateApplication(std::int32_t pid) {
    std::optional<WindowRef> front;
    {
        std::lock_guard lock(mutex_);
        // The application's frontmost window is its first in windows_; the lock is released before
        // activate(), which takes it again.
        for (const auto& w : windows_)
            if (w.pid == pid) {
                front = WindowRef{w.pid, w.number, w.title};
                break;
            }
    }
    // False when the application has no window or activate() fails.
    return front && activate(*front);
}

bool FakePlatform::close(const WindowRef& window) {
    std::lock_guard lock(mutex_);
    // Removes every window matching both number and pid; true when at least one went.
    return std::erase_if(windows_, [&](const FakeWindow& w) {
               return w.number == window.number && w.pid == window.pid;
           }) > 0;
}

bool FakePlatform::setMinimized(const WindowRef& window, bool minimized) {
    std::lock_guard lock(mutex_);
    // Changes the first matching window only and answers whether one was found.
    for (auto& w : windows_)
        if (w.number == window.number && w.pid == window.pid) {
            w.minimized = minimized;
            return true;
        }
    return false;
}

// ---- permissions ----------------------------------------------------------------------

void FakePlatform::setMayControlWindows(bool allowed) {
    std::lock_guard lock(mutex_);
    mayControlWindows_ = allowed;
}

void FakePlatform::setMayHearKeys(bool allowed) {
    std::lock_guard lock(mutex_);
    mayHearKeys_ = allowed;
}

int FakePlatform::permissionRequests() const {
    std::lock_guard lock(mutex_);
    return permissionRequests_;
}

bool FakePlatform::mayControlWindows() {
    std::lock_guard lock(mutex_);
    return mayControlWindows_;
}

bool FakePlatform::mayHearKeys() {
    std::lock_guard lock(mutex_);
    return mayHearKeys_;
}

void FakePlatform::request() {
    std::lock_guard lock(mutex_);
    // Only counts requests; the flags stay as set, so a test grants permission by calling the
    // setters itself.
    ++permissionRequests_;
}

// ---- keyboard -------------------------------------------------------------------------

void FakePlatform::setTapAllowed(TapOption option, bool allowed) {
    std::lock_guard lock(mutex_);
    // Consulted by createTap() only; taps already created are unaffected.
    if (allowed)
        forbiddenTaps_.erase(option);
    else
        forbiddenTaps_.insert(option);
}

void FakePlatform::setTriggerHolder(std::optional<TriggerHolder> holder) {
    std::lock_guard lock(mutex_);
    // Independent of desktopAltTab_; while a holder is set, createTap() refuses TapOption::Default
    // taps.
    triggerHolder_ = std::move(holder);
}

namespace {
// The one holder both setDesktopAltTab() and giveBack() install, so the core sees the same
// description either way.
TriggerHolder fakeWindowManager() {
    return {QStringLiteral("Fake WM"), QStringLiteral("Unbind Alt+Tab in Fake WM."), false, true};
}
} // namespace

void FakePlatform::setDesktopAltTab(std::optional<bool> bound) {
    std::lock_guard lock(mutex_);
    desktopAltTab_ = bound;
    // True installs the fake window manager as holder; false or nullopt clears the holder,
    // including one set by setTriggerHolder().
    triggerHolder_ = bound.value_or(false) ? std::optional(fakeWindowManager()) : std::nullopt;
}

std::optional<bool> FakePlatform::desktopAltTab() const {
    std::lock_guard lock(mutex_);
    return desktopAltTab_;
}

bool FakePlatform::notify(const QString& title, const QString& body, const QString& actionLabel,
                          std::function<void()> action) {
    std::lock_guard lock(mutex_);
    // Kept in step with notificationActions_, so index i of notificationsShown() is clicked
    // through index i of that list.
    notifications_ << title + QLatin1Char('|') + body + QLatin1Char('|') + actionLabel;
    notificationActions_.push_back(std::move(action));
    return true;
}

QStringList FakePlatform::notificationsShown() const {
    std::lock_guard lock(mutex_);
    return notifications_;
}

bool FakePlatform::clickNotification(int index) {
    std::function<void()> action;
    {
        std::lock_guard lock(mutex_);
        // Out-of-range indices answer false.
        if (index < 0 || std::size_t(index) >= notificationActions_.size())
            return false;
        action = notificationActions_[std::size_t(index)];
    }
    if (!action)
        return false;
    // The action runs outside the lock, so it may notify again or change the desktop.
    action();
    return true;
}

QString FakePlatform::desktop() {
    std::lock_guard lock(mutex_);
    // The name is given whenever the settings exist, whether the key is bound or not; empty when
    // there are no such settings.
    return desktopAltTab_ ? QStringLiteral("Fake Desktop") : QString();
}

DesktopKeys::Taken FakePlatform::take() {
    std::lock_guard lock(mutex_);
    // Only a bound Alt+Tab can be taken; otherwise an empty record and the reason are returned.
    if (!desktopAltTab_ || !*desktopAltTab_)
        return {{}, QStringLiteral("Fake WM binds nothing to Alt+Tab.")};
    desktopAltTab_ = false;
    triggerHolder_.reset();
    // The record giveBack() recognises; taking also frees the trigger keys.
    return {QByteArrayLiteral("alt+tab was bound"), {}};
}

void FakePlatform::setDesktopSettingsAnswer(bool answer) {
    std::lock_guard lock(mutex_);
    desktopSettingsAnswer_ = answer;
}

DesktopKeys::GivenBack FakePlatform::giveBack(const QByteArray& record) {
    std::lock_guard lock(mutex_);
    // Any other record is refused without changing the desktop.
    if (record != QByteArrayLiteral("alt+tab was bound"))
        return {QStringLiteral("the record of what was changed cannot be read"), false};
    if (!desktopSettingsAnswer_)
        return {QStringLiteral("Fake WM's settings did not answer"), true};
    desktopAltTab_ = true;
    // The window manager takes the keys unless Kaleidra still holds them.
    bool consuming = false;
    // Any Default tap counts, enabled or not. Example: after take(), the core creates a Default
    // tap (the holder is gone); giving back then rebinds Alt+Tab but leaves the holder empty while
    // that tap exists.
    for (const auto& [id, tap] : taps_)
        consuming = consuming || tap.option == TapOption::Default;
    if (!consuming)
        triggerHolder_ = fakeWindowManager();
    return {};
}

std::optional<TriggerHolder> FakePlatform::triggerHeldElsewhere() {
    std::lock_guard lock(mutex_);
    // What createTap() consults to refuse Default taps.
    return triggerHolder_;
}

void FakePlatform::setTriggerKeys(std::vector<TriggerKey> triggers) {
    std::lock_guard lock(mutex_);
    // Only recorded for triggerKeys(); sendToTap() does not filter by them.
    triggerKeys_ = std::move(triggers);
}

std::vector<TriggerKey> FakePlatform::triggerKeys() const {
    std::lock_guard lock(mutex_);
    return triggerKeys_;
}

void FakePlatform::setTextInputFocused(bool focused) {
    std::lock_guard lock(mutex_);
    textInputFocused_ = focused;
}

std::optional<TapId> FakePlatform::createTap(TapOption option, TapCallback callback) {
    std::lock_guard lock(mutex_);
    // Refused when the test forbade this option, or when the option is Default and another program
    // holds the trigger keys.
    if (forbiddenTaps_.count(option))
        return std::nullopt;
    if (triggerHolder_ && option == TapOption::Default)
        return std::nullopt;
    const TapId id = nextId_++;
    // New taps start disabled and see events only after enableTap(); the id comes from the counter
    // shared with observers and monitors.
    taps_[id] = Tap{option, std::move(callback), false};
    return id;
}

void FakePlatform::enableTap(TapId tap, bool enabled) {
    std::lock_guard lock(mutex_);
    // Unknown ids are ignored.
    if (auto it = taps_.find(tap); it != taps_.end())
        it->second.enabled = enabled;
}

void FakePlatform::removeTap(TapId tap) {
    std::lock_guard lock(mutex_);
    taps_.erase(tap);
}

std::optional<MonitorId> FakePlatform::addGlobalMonitor(GlobalHandler handler) {
    std::lock_guard lock(mutex_);
    const MonitorId id = nextId_++;
    globalMonitors_[id] = std::move(handler);
    return id;
}

std::optional<MonitorId> FakePlatform::addLocalMonitor(LocalHandler handler) {
    std::lock_guard lock(mutex_);
    const MonitorId id = nextId_++;
    localMonitors_[id] = std::move(handler);
    return id;
}

void FakePlatform::removeMonitor(MonitorId monitor) {
    std::lock_guard lock(mutex_);
    globalMonitors_.erase(monitor);
    localMonitors_.erase(monitor);
}

void FakePlatform::releaseKeyboard() {
    std::lock_guard lock(mutex_);
    keyboardCaptured_ = false;
}

bool FakePlatform::captureKeyboard(std::uintptr_t) {
    std::lock_guard lock(mutex_);
    // The window handle is ignored and capture always succeeds; only the flag changes.
    keyboardCaptured_ = true;
    return true;
}

bool FakePlatform::keyboardCaptured() const {
    std::lock_guard lock(mutex_);
    return keyboardCaptured_;
}

bool FakePlatform::isTextInputFocused() {
    std::lock_guard lock(mutex_);
    return textInputFocused_;
}

void FakePlatform::clearTextInputFocus() {
    std::lock_guard lock(mutex_);
    textInputFocused_ = false;
}

std::optional<TapDecision> FakePlatform::sendToTap(const KeyEvent& event) {
    std::vector<TapCallback> callbacks;
    {
        std::lock_guard lock(mutex_);
        // Disabled taps are skipped except for TapDisabled events, which reach every tap so each
        // can learn it was turned off.
        for (const auto& [id, tap] : taps_)
            if (tap.enabled || event.type == KeyEventType::TapDisabled)
                callbacks.push_back(tap.callback);
    }
    // nullopt also when taps exist but none is enabled and the event is not TapDisabled.
    if (callbacks.empty())
        return std::nullopt;
    TapDecision decision = TapDecision::Pass;
    // Every collected callback runs, even after one consumed; the answer is Consume when any of
    // them consumed.
    for (auto& cb : callbacks)
        if (cb(event) == TapDecision::Consume)
            decision = TapDecision::Consume;
    return decision;
}

void FakePlatform::sendToGlobalMonitors(const KeyEvent& event) {
    std::vector<GlobalHandler> handlers;
    {
        std::lock_guard lock(mutex_);
        for (const auto& [id, h] : globalMonitors_)
            handlers.push_back(h);
    }
    // Global monitors only observe; no decision comes back.
    for (auto& h : handlers)
        h(event);
}

TapDecision FakePlatform::sendToLocalMonitors(const KeyEvent& event) {
    std::vector<LocalHandler> handlers;
    {
        std::lock_guard lock(mutex_);
        for (const auto& [id, h] : localMonitors_)
            handlers.push_back(h);
    }
    // Unlike sendToTap(), this stops at the first Consume, and later local monitors never see the
    // event.
    for (auto& h : handlers)
        if (h(event) == TapDecision::Consume)
            return TapDecision::Consume;
    return TapDecision::Pass;
}

void FakePlatform::setTapsEnabled(bool enabled) {
    std::lock_guard lock(mutex_);
    // Only flips the flags; no TapDisabled event is sent, so a test sends one through sendToTap()
    // when it wants the taps to hear of it.
    for (auto& [id, tap] : taps_)
        tap.enabled = enabled;
}

int FakePlatform::activeTapCount() const {
    std::lock_guard lock(mutex_);
    // Counts enabled taps only; created but not yet enabled taps are left out.
    return static_cast<int>(
        std::count_if(taps_.begin(), taps_.end(), [](const auto& t) { return t.second.enabled; }));
}

int FakePlatform::monitorCount() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(globalMonitors_.size() + localMonitors_.size());
}

// ---- defaults -------------------------------------------------------------------------

bool FakePlatform::contains(const QString& key) {
    std::lock_guard lock(mutex_);
    // A key counts as present when it is in either the unsaved or the saved map.
    return unsaved_.count(key) > 0 || defaults_.count(key) > 0;
}

std::optional<QString> FakePlatform::string(const QString& key) {
    std::lock_guard lock(mutex_);
    // A value that could not be saved is the one in use.
    auto it = unsaved_.find(key);
    if (it == unsaved_.end())
        it = defaults_.find(key);
    // A value of another type reads as nullopt: a key stored with setBoolean() gives nullopt from
    // string().
    if (it == defaults_.end() || it->second.typeId() != QMetaType::QString)
        return std::nullopt;
    return it->second.toString();
}

std::optional<bool> FakePlatform::boolean(const QString& key) {
    std::lock_guard lock(mutex_);
    auto it = unsaved_.find(key);
    if (it == unsaved_.end())
        it = defaults_.find(key);
    // Same lookup as string(), but only a stored bool is answered.
    if (it == defaults_.end() || it->second.typeId() != QMetaType::Bool)
        return std::nullopt;
    return it->second.toBool();
}

void FakePlatform::setString(const QString& key, const QString& value) { store(key, value); }

void FakePlatform::setBoolean(const QString& key, bool value) { store(key, value); }

void FakePlatform::store(const QString& key, const QVariant& value) {
    std::function<void(const QString&)> failed;
    QString problem;
    {
        std::lock_guard lock(mutex_);
        // With no save problem set, the value is saved and no callback runs.
        if (!saveProblem_) {
            defaults_[key] = value;
            return;
        }
        // A failed save keeps the value in unsaved_, where reads find it before defaults_, and
        // reports the problem through the callback outside the lock.
        unsaved_[key] = value;
        failed = saveFailed_;
        problem = *saveProblem_;
    }
    if (failed)
        failed(problem);
}

void FakePlatform::failSaves(std::optional<QString> problem) {
    std::lock_guard lock(mutex_);
    // nullopt lets later saves through again.
    saveProblem_ = std::move(problem);
}

void FakePlatform::onSaveFailed(std::function<void(const QString& problem)> failed) {
    std::lock_guard lock(mutex_);
    saveFailed_ = std::move(failed);
}

void FakePlatform::setStoredValue(const QString& key, const QVariant& value) {
    std::lock_guard lock(mutex_);
    // Seeds a saved value directly, bypassing failSaves() and its callback.
    defaults_[key] = value;
}

std::optional<QVariant> FakePlatform::storedValue(const QString& key) const {
    std::lock_guard lock(mutex_);
    // Reads only what was saved, never a value held in unsaved_.
    auto it = defaults_.find(key);
    if (it == defaults_.end())
        return std::nullopt;
    return it->second;
}

// ---- sounds, haptics ------------------------------------------------------------------

void FakePlatform::logSound(const QString& line) {
    std::lock_guard lock(mutex_);
    soundLog_ << line;
}

QStringList FakePlatform::soundLog() const {
    std::lock_guard lock(mutex_);
    return soundLog_;
}

void FakePlatform::clearSoundLog() {
    std::lock_guard lock(mutex_);
    soundLog_.clear();
}

void FakePlatform::setMissingSounds(const QStringList& names) {
    std::lock_guard lock(mutex_);
    missingSounds_ = names;
}

std::unique_ptr<Sound> FakePlatform::loadSound(const QString& name, double volume) {
    {
        std::lock_guard lock(mutex_);
        // A missing name gives nullptr and no log line.
        if (missingSounds_.contains(name))
            return nullptr;
        // The volume is formatted by QString::arg(double): 0.5 logs as "load click 0.5".
        soundLog_ << QStringLiteral("load %1 %2").arg(name).arg(volume);
    }
    return std::make_unique<FakeSound>(*this, name);
}

void FakePlatform::playSystemSound(SystemSound sound) {
    // Any sound other than Click logs as "system notice".
    logSound(sound == SystemSound::Click ? QStringLiteral("system click")
                                         : QStringLiteral("system notice"));
}

void FakePlatform::perform(HapticPattern) {
    std::lock_guard lock(mutex_);
    // The pattern is ignored; only the count changes.
    ++haptics_;
}

int FakePlatform::hapticCount() const {
    std::lock_guard lock(mutex_);
    return haptics_;
}

// ---- login items ----------------------------------------------------------------------

void FakePlatform::setLoginItemStatus(LoginItemStatus status) {
    std::lock_guard lock(mutex_);
    loginStatus_ = status;
}

void FakePlatform::setLoginItemError(std::optional<QString> error) {
    std::lock_guard lock(mutex_);
    loginError_ = std::move(error);
}

LoginItemStatus FakePlatform::status() {
    std::lock_guard lock(mutex_);
    return loginStatus_;
}

std::optional<QString> FakePlatform::registerMainApp() {
    std::lock_guard lock(mutex_);
    // With an error set, the status stays as it was and the error is returned; otherwise the item
    // becomes Enabled and nullopt is returned.
    if (!loginError_)
        loginStatus_ = LoginItemStatus::Enabled;
    return loginError_;
}

std::optional<QString> FakePlatform::unregisterMainApp() {
    std::lock_guard lock(mutex_);
    // Mirrors registerMainApp(): the status moves to NotRegistered only when no error is set.
    if (!loginError_)
        loginStatus_ = LoginItemStatus::NotRegistered;
    return loginError_;
}

} // namespace kaleidra::platform::fake
