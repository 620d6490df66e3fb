#include "switcher/WindowListModel.h"

#include "studio/StudioFilter.h"

#include <QHash>
#include <QSet>
#include <QUrl>

namespace kaleidra {

WindowListModel::WindowListModel(QObject* parent)
    : WindowListModel(WindowManager::shared(), parent) {}

WindowListModel::WindowListModel(WindowManager& manager, QObject* parent)
    : QAbstractListModel(parent), manager_(&manager) {
    items_ = filteredWindows(manager.windows(), filterText_);
    lastPosition_ = selectedPosition();
    connect(&manager, &WindowManager::windowsChanged, this, &WindowListModel::reset);
    connect(&manager, &WindowManager::selectedIndexChanged, this, &WindowListModel::selectionMoved);
}

int WindowListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(items_.size());
}

int WindowListModel::selectedPosition() const {
    if (!manager_ || items_.isEmpty())
        return 0;
    return std::min(std::max(manager_->selectedIndex(), 0), static_cast<int>(items_.size()) - 1);
}

void WindowListModel::setReach(int reach) {
    if (reach_ == reach)
        return;
    reach_ = reach;
    emit reachChanged();
    if (!items_.isEmpty())
        emit dataChanged(index(0), index(rowCount() - 1), {IsShownRole});
}

QString WindowListModel::imageUrl(const WindowItem& item, const char* kind) {
    // The id names the item; the cache key changes with every new picture.
    const auto& image = std::string_view(kind) == "icon" ? item.icon() : item.screenshot();
    if (!image)
        return {};
    return QStringLiteral("image://kaleidra/%1/%2/%3")
        .arg(QLatin1String(kind), QString::fromLatin1(QUrl::toPercentEncoding(item.id())))
        .arg(image->cacheKey());
}

QString WindowListModel::oneLine(const QString& text) {
    // Titles, names and addresses come from other programs and web pages: a line break or
    // other control character in one would break the line it is drawn on (the HUD grew a
    // line for each), so each shows as a space.
    QString line = text;
    for (QChar& c : line)
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator)
            c = QLatin1Char(' ');
    return line;
}

QVariant WindowListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const WindowItem& item = items_[index.row()];
    const int rel = index.row() - selectedPosition();
    switch (role) {
    case IdRole:
        return item.id();
    case AppNameRole:
        return oneLine(item.appName());
    case WindowTitleRole:
        return oneLine(item.windowTitle());
    case IsTabRole:
        return item.isTab();
    case TabBrowserRole:
        return oneLine(item.tabBrowser().value_or(QString()));
    case TabURLRole:
        return oneLine(item.tabURL().value_or(QString()));
    case DomainNameRole:
        return oneLine(item.domainName().value_or(QString()));
    case OwnerPIDRole:
        return item.ownerPID();
    case IconSourceRole:
        return imageUrl(item, "icon");
    case ScreenshotSourceRole:
        return imageUrl(item, "screenshot");
    case RelativeIndexRole:
        return rel;
    case IsShownRole:
        return std::abs(rel) <= reach_;
    case IsSelectedRole:
        return rel == 0;
    default:
        return {};
    }
}

QHash<int, QByteArray> WindowListModel::roleNames() const {
    return {{IdRole, "itemId"},
            {AppNameRole, "appName"},
            {WindowTitleRole, "windowTitle"},
            {IsTabRole, "isTab"},
            {TabBrowserRole, "tabBrowser"},
            {TabURLRole, "tabURL"},
            {DomainNameRole, "domainName"},
            {OwnerPIDRole, "ownerPID"},
            {IconSourceRole, "iconSource"},
            {ScreenshotSourceRole, "screenshotSource"},
            {RelativeIndexRole, "relativeIndex"},
            {IsShownRole, "isShown"},
            {IsSelectedRole, "isSelected"}};
}

void WindowListModel::reset() {
    auto next = manager_ ? filteredWindows(manager_->windows(), filterText_) : QList<WindowItem>{};
    if (!reorder(next)) {
        const int before = rowCount();
        beginResetModel();
        items_ = std::move(next);
        endResetModel();
        if (before != rowCount())
            emit countChanged();
    }
    selectionMoved();
}

namespace {
/// Whether two versions of one item show the same in every role.
bool looksTheSame(const WindowItem& a, const WindowItem& b) {
    auto key = [](const std::optional<QImage>& image) { return image ? image->cacheKey() : 0; };
    return a.appName() == b.appName() && a.windowTitle() == b.windowTitle() &&
           a.isTab() == b.isTab() && a.tabBrowser() == b.tabBrowser() && a.tabURL() == b.tabURL() &&
           a.ownerPID() == b.ownerPID() && key(a.icon()) == key(b.icon()) &&
           key(a.screenshot()) == key(b.screenshot());
}
} // namespace

bool WindowListModel::reorder(const QList<WindowItem>& next) {
    // The same items in another order (a focus moved one to the front): moving rows keeps
    // the views' delegates, where a reset would build every card anew.
    if (next.size() != items_.size() || items_.isEmpty())
        return false;
    QHash<QString, int> wanted;
    wanted.reserve(next.size());
    for (int i = 0; i < next.size(); ++i)
        wanted.insert(next[i].id(), i);
    if (wanted.size() != next.size())
        return false; // duplicate ids: no order to follow
    for (const auto& item : items_)
        if (!wanted.contains(item.id()))
            return false;
    // The cards drawn now, wherever their rows go: they must learn their new place.
    QSet<QString> drawn;
    for (int row = std::max(0, lastPosition_ - reach_);
         row <= std::min(rowCount() - 1, lastPosition_ + reach_); ++row)
        drawn.insert(items_[row].id());
    for (int target = 0; target < next.size(); ++target) {
        int from = target;
        while (items_[from].id() != next[target].id())
            ++from;
        if (from == target)
            continue;
        beginMoveRows({}, from, from, {}, target);
        items_.move(from, target);
        endMoveRows();
    }
    // Titles, pictures and the rest as they are now; only rows that show something new
    // are told so.
    for (int row = 0; row < next.size(); ++row) {
        const bool same = looksTheSame(items_[row], next[row]);
        items_[row] = next[row];
        if (!same)
            emit dataChanged(index(row), index(row));
        else if (drawn.contains(items_[row].id()))
            emit dataChanged(index(row), index(row),
                             {RelativeIndexRole, IsShownRole, IsSelectedRole});
    }
    return true;
}

void WindowListModel::selectionMoved() {
    const int position = selectedPosition();
    if (!items_.isEmpty()) {
        // Only rows drawn before or after the move can look different; the others keep a
        // stale place until the selection comes near them, which tells them again.
        const QList<int> roles{RelativeIndexRole, IsShownRole, IsSelectedRole};
        auto tell = [&](int from, int to) {
            from = std::max(from, 0);
            to = std::min(to, rowCount() - 1);
            if (from <= to)
                emit dataChanged(index(from), index(to), roles);
        };
        const int low = std::min(lastPosition_, position);
        const int high = std::max(lastPosition_, position);
        if (high - low <= 2 * reach_ + 1) {
            tell(low - reach_, high + reach_);
        } else {
            tell(lastPosition_ - reach_, lastPosition_ + reach_);
            tell(position - reach_, position + reach_);
        }
    }
    lastPosition_ = position;
    emit selectedPositionChanged(); // the item there may be another one, too
}

QVariantMap WindowListModel::selectedItem() const {
    QVariantMap map;
    if (items_.isEmpty())
        return map;
    const QModelIndex at = index(selectedPosition());
    const auto names = roleNames();
    for (auto it = names.begin(); it != names.end(); ++it)
        map.insert(QString::fromLatin1(it.value()), data(at, it.key()));
    return map;
}

bool WindowListModel::focusItem(int row) {
    if (!manager_ || row < 0 || row >= rowCount())
        return false;
    manager_->focusWindow(items_[row]);
    return true;
}

void WindowListModel::setFilterText(const QString& text) {
    if (filterText_ == text)
        return;
    const bool sameRows = searchQuery(filterText_) == searchQuery(text);
    filterText_ = text;
    emit filterTextChanged();
    if (!sameRows)
        reset();
}

void WindowListModel::selectItem(int row) {
    if (!manager_ || row < 0 || row >= rowCount())
        return;
    manager_->selectWithFeedback(row);
}

void WindowListModel::closeItem(int row) {
    if (manager_ && row >= 0 && row < rowCount())
        manager_->closeWindow(items_[row]);
}

} // namespace kaleidra
