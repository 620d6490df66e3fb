#pragma once

#include "platform/WindowServer.h"
#include "platform/sway/SwayApplications.h"
#include "platform/sway/SwayTree.h"

#include <QString>
#include <chrono>
#include <map>
#include <mutex>
#include <unistd.h>

namespace kaleidra::platform::sway {

/// The window list from sway's tree, and window pictures of what an output shows, taken
/// with grim. A window only has a picture while it is visible; a hidden one keeps the last
/// one it had. Any thread: each call talks to sway on a connection of its own.
class SwayWindowServer final : public WindowServer {
public:
    /// A visible window is photographed at most this often.
    static constexpr std::chrono::milliseconds kCaptureInterval{500};
    /// How long grim may take for one picture.
    static constexpr int kCaptureTimeoutMs = 2000;

    /// `socketPath`: sway's IPC socket; `grim`: the program that takes the pictures;
    /// `ownPid`: the process whose windows (the overlay, the Studio) must never be in a
    /// picture, our own.
    SwayWindowServer(QString socketPath, SwayApplications& apps,
                     QString grim = QStringLiteral("grim"), std::int32_t ownPid = ::getpid());

    std::optional<std::vector<WindowListEntry>> copyWindowList() override;
    std::optional<QImage> captureWindow(std::uint32_t number, const QRectF& bounds) override;
    /// Whether a window is visible and its picture is older than the interval: sway does
    /// not say when a window's content changes, so a visible one is taken again now and then.
    std::optional<bool> contentChangedSinceCapture(std::uint32_t number) override;
    /// Sway composites every output.
    bool isCompositing() override { return true; }
    std::optional<QImage> captureScreen(const QRect&) override { return std::nullopt; }

    /// The windows as the tree has them now; nullopt when sway did not answer.
    std::optional<std::vector<SwayWindow>> windows();

private:
    struct Seen {
        QRect rect;
        bool visible = false;
        std::optional<std::chrono::steady_clock::time_point> captured;
    };

    QString path_;
    SwayApplications& apps_;
    QString grim_;
    std::int32_t ownPid_;
    std::mutex mutex_;
    std::map<std::uint32_t, Seen> seen_; ///< by window number, as the last list had them
};

} // namespace kaleidra::platform::sway
