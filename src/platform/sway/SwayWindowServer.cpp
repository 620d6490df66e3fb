/*
 * Lists sway's windows and takes their pictures with grim. copyWindowList reads the tree, turns
 * each addressable window into an entry and rebuilds seen_, keeping the capture time of each
 * window that is still present. contentChangedSinceCapture uses seen_ to allow a new picture only
 * for visible windows not captured within kCaptureInterval. captureWindow rereads the tree,
 * refuses hidden windows and those overlapped by this process's own windows, runs grim on the
 * window's layout rectangle and stamps the capture time. seen_ is read and written under mutex_
 * because these calls may come from different threads.
 */
#include "platform/sway/SwayWindowServer.h"

#include "platform/ThumbnailSize.h"
#include "platform/sway/SwayIpc.h"

#include <QProcess>
#include <algorithm>
#include <limits>

namespace kaleidra::platform::sway {

SwayWindowServer::SwayWindowServer(QString socketPath, SwayApplications& apps, QString grim,
                                   std::int32_t ownPid)
    : path_(std::move(socketPath)), apps_(apps), grim_(std::move(grim)), ownPid_(ownPid) {}

std::optional<std::vector<SwayWindow>> SwayWindowServer::windows() { return readWindows(path_); }

std::optional<std::vector<WindowListEntry>> SwayWindowServer::copyWindowList() {
    const auto list = windows();
    if (!list)
        return std::nullopt;
    std::vector<WindowListEntry> entries;
    // Built without the lock; it replaces seen_ whole below.
    std::map<std::uint32_t, Seen> seen;
    for (const SwayWindow& w : *list) {
        // Window numbers are 32 bits: a container id beyond them cannot be addressed.
        if (w.id > std::numeric_limits<std::uint32_t>::max())
            continue;
        const auto number = static_cast<std::uint32_t>(w.id);
        // The capture time starts unset and is carried over from the previous map further down.
        seen[number] = Seen{w.rect, w.visible, std::nullopt};
        WindowListEntry e;
        e.kind = WindowKind::Ordinary; // sway tiles or floats windows, nothing more
        e.ownerPID = w.pid;
        if (const QString name = apps_.name(w.pid, w.appId); !name.isEmpty())
            e.ownerName = name;
        e.alpha = 1.0;
        e.number = number;
        e.name = w.title;
        e.bounds = WindowBounds{double(w.rect.x()), double(w.rect.y()), double(w.rect.width()),
                                double(w.rect.height())};
        e.isMinimized = w.scratchpad;
        e.isOnCurrentDesktop = w.onCurrentWorkspace;
        entries.push_back(std::move(e));
    }
    std::lock_guard lock(mutex_);
    // What was known of a window that is still there stays: when its picture was taken.
    for (auto& [number, s] : seen)
        if (auto it = seen_.find(number); it != seen_.end())
            s.captured = it->second.captured;
    // Windows that are no longer in the tree drop out of seen_ here.
    seen_ = std::move(seen);
    return entries;
}

std::optional<bool> SwayWindowServer::contentChangedSinceCapture(std::uint32_t number) {
    std::lock_guard lock(mutex_);
    const auto it = seen_.find(number);
    // An unknown or hidden window gives false, because captureWindow would refuse it anyway.
    if (it == seen_.end() || !it->second.visible)
        return false;
    // True when the window was never captured or its last picture is at least kCaptureInterval
    // old.
    return !it->second.captured ||
           std::chrono::steady_clock::now() - *it->second.captured >= kCaptureInterval;
}

std::optional<QImage> SwayWindowServer::captureWindow(std::uint32_t number, const QRectF& bounds) {
    // Where the window is now. Only what an output shows can be photographed: a hidden window
    // keeps its picture, and so does one that a window of ours (the overlay, the Studio)
    // covers in part, which would be in the picture.
    const auto now = windows();
    if (!now)
        return std::nullopt;
    const auto target = std::find_if(now->begin(), now->end(), [&](const SwayWindow& w) {
        return w.id == static_cast<std::int64_t>(number);
    });
    if (target == now->end() || !target->visible || target->rect.isEmpty())
        return std::nullopt;
    const QRect rect = target->rect;
    // Any visible window of this process overlapping the target would show up in the picture, so
    // the capture is refused.
    for (const SwayWindow& w : *now)
        if (w.pid == ownPid_ && w.visible && w.rect.intersects(rect))
            return std::nullopt;
    // The requested bounds decide the thumbnail size; when they are empty, the window's own rect
    // is used instead.
    const QSize size =
        thumbnailPixelSize(bounds.size().isEmpty() ? QSizeF(rect.size()) : bounds.size(), 1.0);
    if (size.isEmpty())
        return std::nullopt;
    QProcess grim;
    // grim writes the region "x,y wxh" of the layout as PPM to stdout; for example, rect
    // (10,20,800,600) gives "10,20 800x600".
    grim.start(grim_, {QStringLiteral("-g"),
                       QStringLiteral("%1,%2 %3x%4")
                           .arg(rect.x())
                           .arg(rect.y())
                           .arg(rect.width())
                           .arg(rect.height()),
                       QStringLiteral("-t"), QStringLiteral("ppm"), QStringLiteral("-")});
    // On timeout the process is killed and waited for again, so it has ended before the QProcess
    // goes out of scope.
    if (!grim.waitForFinished(kCaptureTimeoutMs)) {
        grim.kill();
        grim.waitForFinished(kCaptureTimeoutMs);
        return std::nullopt;
    }
    if (grim.exitStatus() != QProcess::NormalExit || grim.exitCode() != 0)
        return std::nullopt;
    QImage image;
    if (!image.loadFromData(grim.readAllStandardOutput(), "PPM") || image.isNull())
        return std::nullopt;
    {
        // The time is stamped only if copyWindowList has already listed this number; otherwise
        // nothing is recorded.
        std::lock_guard lock(mutex_);
        if (auto it = seen_.find(number); it != seen_.end())
            it->second.captured = std::chrono::steady_clock::now();
    }
    // The picture is stretched to exactly the computed size, ignoring its aspect ratio.
    return image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace kaleidra::platform::sway
