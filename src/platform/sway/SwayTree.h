#pragma once

#include <QJsonDocument>
#include <QRect>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace kaleidra::platform::sway {

/// One window (a view) of sway's tree.
struct SwayWindow {
    std::int64_t id = 0; ///< the container's id: what commands address it by
    std::optional<std::int32_t> pid;
    QString appId; ///< the Wayland app_id, else the X11 window's class
    QString title;
    QRect rect; ///< on the whole layout, decorations included
    bool focused = false;
    bool visible = false; ///< on a workspace an output shows, not hidden by another
    bool floating = false;
    bool scratchpad = false;         ///< put away: the scratchpad is sway's minimised
    QString workspace;               ///< its workspace's name; empty in the scratchpad
    bool onCurrentWorkspace = false; ///< on the workspace the focused output shows
};

/// Bounds on what is read of a tree: deeper or larger trees are cut there.
inline constexpr int kMaxTreeDepth = 64;
inline constexpr int kMaxTreeNodes = 20000;
inline constexpr int kMaxTitleLength = 1024;

/// The windows of a get_tree reply, most recently focused first (each container's focus
/// order, from the root down). What is not a view, or not a well-formed one, is skipped.
std::vector<SwayWindow> windowsOf(const QJsonDocument& tree);

/// The windows as sway has them now, asked on a connection of this call's own (any thread);
/// nullopt when sway at this socket does not answer.
std::optional<std::vector<SwayWindow>> readWindows(const QString& socketPath);

/// The rectangle of the focused output in a get_outputs reply (the output sway opens new
/// windows on, which follows the pointer); nullopt when none is active and focused.
std::optional<QRect> focusedOutputOf(const QJsonDocument& outputs);

} // namespace kaleidra::platform::sway
