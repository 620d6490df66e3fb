/*
 * Turns sway's get_tree reply into a flat list of windows. walk descends depth first, visiting
 * each node's children in that node's focus order (childrenByFocus), and carries along the
 * enclosing workspace's name and whether any ancestor was floating. It stops at each view and
 * records it. currentWorkspace separately follows the most recently focused child from the root
 * down to the first workspace it reaches. windowsOf then marks the windows on that workspace.
 * readWindows fetches the tree on a fresh IPC connection, and focusedOutputOf picks the active,
 * focused output out of a get_outputs reply.
 */
#include "platform/sway/SwayTree.h"

#include "platform/sway/SwayIpc.h"

#include <QJsonArray>
#include <QJsonObject>
#include <algorithm>
#include <cstdlib>

namespace kaleidra::platform::sway {

namespace {
// Shared by every level of one walk; nodes counts each node visited, views or not, against
// kMaxTreeNodes.
struct Walk {
    std::vector<SwayWindow> windows;
    int nodes = 0;
    QString currentWorkspace; ///< the one the focused output shows
};

// A missing or non-string value gives an empty string; any text is cut to kMaxTitleLength
// characters.
QString text(const QJsonObject& node, QLatin1StringView key) {
    return node.value(key).toString().left(kMaxTitleLength);
}

// Accepts only non-negative whole numbers up to the bound: 42.0 gives 42, while 42.5, -1 or a
// string give nullopt.
std::optional<std::int64_t> idOf(const QJsonValue& value) {
    if (!value.isDouble())
        return std::nullopt;
    const double id = value.toDouble();
    if (id < 0 || id > 9.0e15 || id != static_cast<double>(static_cast<std::int64_t>(id)))
        return std::nullopt;
    return static_cast<std::int64_t>(id);
}

// floating records that the node came from floating_nodes, so the whole subtree under it is taken
// as floating.
struct Child {
    QJsonObject node;
    bool floating = false;
};

/// The children of a node (tiled, then floating), most recently focused first.
std::vector<Child> childrenByFocus(const QJsonObject& node) {
    std::vector<Child> children;
    for (const bool floating : {false, true})
        for (const QJsonValue& child :
             node.value(QLatin1String(floating ? "floating_nodes" : "nodes")).toArray())
            if (child.isObject())
                children.push_back({child.toObject(), floating});
    // The ids in the node's focus array, most recently focused first; malformed entries are
    // skipped.
    std::vector<std::int64_t> order;
    for (const QJsonValue& id : node.value(QLatin1String("focus")).toArray())
        if (const auto value = idOf(id))
            order.push_back(*value);
    // A child's position in the focus order; a child whose id is missing or unlisted ranks
    // order.size(), after every listed one. Example: focus [7,3] with tiled children 3 and 5 and
    // floating child 7 gives ranks 1, 2 and 0, so the order becomes 7, 3, 5.
    auto rank = [&](const Child& child) {
        const auto id = idOf(child.node.value(QLatin1String("id")));
        const auto it = id ? std::find(order.begin(), order.end(), *id) : order.end();
        return it - order.begin();
    };
    // The sort is stable, so children of equal rank keep the tiled-then-floating order they were
    // collected in.
    std::stable_sort(children.begin(), children.end(),
                     [&](const Child& a, const Child& b) { return rank(a) < rank(b); });
    return children;
}

// Only con and floating_con nodes qualify; a node with a pid but tiled children counts as a
// container, not a view.
bool isView(const QJsonObject& node) {
    const QString type = node.value(QLatin1String("type")).toString();
    if (type != QLatin1String("con") && type != QLatin1String("floating_con"))
        return false;
    // A view has a process; a container of views has children instead.
    return node.contains(QLatin1String("pid")) &&
           node.value(QLatin1String("nodes")).toArray().isEmpty();
}

void walk(const QJsonObject& node, int depth, const QString& workspace, bool floating, Walk& into) {
    // Once the node count passes the limit, every later call returns at once and the rest of the
    // tree is cut. Past the depth limit, only that subtree is skipped.
    if (depth > kMaxTreeDepth || ++into.nodes > kMaxTreeNodes)
        return;
    const QString type = node.value(QLatin1String("type")).toString();
    // Inherited from the parent, and replaced when this node is itself a workspace.
    QString here = workspace;
    if (type == QLatin1String("workspace"))
        here = text(node, QLatin1StringView("name"));
    if (isView(node)) {
        const auto id = idOf(node.value(QLatin1String("id")));
        // A view without a usable id is dropped whole; its children are not visited.
        if (!id)
            return;
        SwayWindow w;
        w.id = *id;
        const QJsonValue pid = node.value(QLatin1String("pid"));
        // A pid outside the accepted range leaves pid unset instead of failing the window.
        if (pid.isDouble() && pid.toDouble() > 0 && pid.toDouble() < 4194305)
            w.pid = pid.toInt();
        w.appId = text(node, QLatin1StringView("app_id"));
        if (w.appId.isEmpty())
            w.appId = node.value(QLatin1String("window_properties"))
                          .toObject()
                          .value(QLatin1String("class"))
                          .toString()
                          .left(kMaxTitleLength);
        w.title = text(node, QLatin1StringView("name"));
        const QJsonObject r = node.value(QLatin1String("rect")).toObject();
        // Each coordinate is clamped, and negative widths or heights become 0, so a malformed rect
        // cannot give a huge or inverted QRect.
        auto side = [&](const char* key) {
            return std::clamp(r.value(QLatin1String(key)).toInt(), -100000, 100000);
        };
        w.rect =
            QRect(side("x"), side("y"), std::max(0, side("width")), std::max(0, side("height")));
        w.focused = node.value(QLatin1String("focused")).toBool();
        w.visible = node.value(QLatin1String("visible")).toBool();
        w.floating = floating;
        // A window in the scratchpad gets an empty workspace name, so it never matches the current
        // workspace.
        w.scratchpad = here == QLatin1String("__i3_scratch");
        w.workspace = w.scratchpad ? QString() : here;
        into.windows.push_back(std::move(w));
        return;
    }
    // Children are visited most recently focused first, so the resulting list is in focus order
    // from the root down.
    for (const Child& child : childrenByFocus(node))
        walk(child.node, depth + 1, here, floating || child.floating, into);
}

/// The name of the workspace the focused output shows: the focus path's first workspace.
QString currentWorkspace(const QJsonObject& root) {
    // Follows the first non-scratchpad child at each level; the result is empty when the path ends
    // or reaches kMaxTreeDepth before any workspace.
    QJsonObject node = root;
    for (int depth = 0; depth < kMaxTreeDepth; ++depth) {
        if (node.value(QLatin1String("type")).toString() == QLatin1String("workspace"))
            return node.value(QLatin1String("name")).toString();
        const auto children = childrenByFocus(node);
        // The scratchpad's pseudo output is never where the user is.
        auto next = std::find_if(children.begin(), children.end(), [](const Child& c) {
            return c.node.value(QLatin1String("name")).toString() != QLatin1String("__i3");
        });
        if (next == children.end())
            return {};
        node = next->node;
    }
    return {};
}
} // namespace

std::vector<SwayWindow> windowsOf(const QJsonDocument& tree) {
    if (!tree.isObject())
        return {};
    Walk into;
    walk(tree.object(), 0, QString(), false, into);
    const QString current = currentWorkspace(tree.object());
    // When no current workspace was found, no window is marked as on it.
    for (auto& w : into.windows)
        w.onCurrentWorkspace = !w.scratchpad && !current.isEmpty() && w.workspace == current;
    return std::move(into.windows);
}

// nullopt only when the request fails; a reply that is not an object yields an empty list.
std::optional<std::vector<SwayWindow>> readWindows(const QString& socketPath) {
    SwayIpc ipc(socketPath);
    const auto tree = ipc.request(ipc::kGetTree);
    if (!tree)
        return std::nullopt;
    return windowsOf(*tree);
}

// Only the first output that is both active and focused is considered; if its rect fails the
// bounds check, the result is nullopt and later outputs are not tried.
std::optional<QRect> focusedOutputOf(const QJsonDocument& outputs) {
    if (!outputs.isArray())
        return std::nullopt;
    for (const QJsonValue& value : outputs.array()) {
        const QJsonObject output = value.toObject();
        if (!output.value(QLatin1String("active")).toBool() ||
            !output.value(QLatin1String("focused")).toBool())
            continue;
        const QJsonObject r = output.value(QLatin1String("rect")).toObject();
        const QRect rect(r.value(QLatin1String("x")).toInt(), r.value(QLatin1String("y")).toInt(),
                         r.value(QLatin1String("width")).toInt(),
                         r.value(QLatin1String("height")).toInt());
        // An output is at most 16384 pixels a side, somewhere within sway's layout.
        if (rect.width() <= 0 || rect.height() <= 0 || rect.width() > 16384 ||
            rect.height() > 16384 || std::abs(rect.x()) > 100000 || std::abs(rect.y()) > 100000)
            return std::nullopt;
        return rect;
    }
    return std::nullopt;
}

} // namespace kaleidra::platform::sway
