#include "switcher/WindowListModel.h"

#include "studio/StudioFilter.h"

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

QVariant WindowListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const WindowItem& item = items_[index.row()];
    const int rel = index.row() - selectedPosition();
    switch (role) {
    case IdRole:
        return item.id();
    case AppNameRole:
        return item.appName();
    case WindowTitleRole:
        return item.windowTitle();
    case IsTabRole:
        return item.isTab();
    case TabBrowserRole:
        return item.tabBrowser().value_or(QString());
    case TabURLRole:
        return item.tabURL().value_or(QString());
    case DomainNameRole:
        return item.domainName().value_or(QString());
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
    const int before = rowCount();
    beginResetModel();
    items_ = manager_ ? filteredWindows(manager_->windows(), filterText_) : QList<WindowItem>{};
    endResetModel();
    if (before != rowCount())
        emit countChanged();
    selectionMoved();
}

void WindowListModel::selectionMoved() {
    const int position = selectedPosition();
    if (!items_.isEmpty())
        emit dataChanged(index(0), index(rowCount() - 1),
                         {RelativeIndexRole, IsShownRole, IsSelectedRole});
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
