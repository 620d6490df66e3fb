#pragma once

#include "windows/WindowManager.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QtQmlIntegration/qqmlintegration.h>

namespace kaleidra {

/// The window manager's list as the overlay and the Studio draw it: one row per item, with
/// the item's place relative to the selection and whether a card is drawn for it.
class WindowListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)
    Q_PROPERTY(int selectedPosition READ selectedPosition NOTIFY selectedPositionChanged)
    /// How far from the selection cards are still drawn (4 in the overlay, 3 in the Studio).
    Q_PROPERTY(int reach READ reach WRITE setReach NOTIFY reachChanged)
    /// A search text: only the items it matches are rows (see filteredWindows); the
    /// selection is clamped into them. Empty by default: every item.
    Q_PROPERTY(QString filterText READ filterText WRITE setFilterText NOTIFY filterTextChanged)
    /// The roles of the selected item by name; empty for an empty list.
    Q_PROPERTY(QVariantMap selectedItem READ selectedItem NOTIFY selectedPositionChanged)

public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        AppNameRole,
        WindowTitleRole,
        IsTabRole,
        TabBrowserRole,
        TabURLRole,
        DomainNameRole,
        OwnerPIDRole,
        IconSourceRole,
        ScreenshotSourceRole,
        RelativeIndexRole,
        IsShownRole,
        IsSelectedRole,
    };

    explicit WindowListModel(QObject* parent = nullptr);
    /// A model of this manager's list (the shared one when none is given).
    explicit WindowListModel(WindowManager& manager, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    /// The selected index clamped into the list (0 for an empty list).
    int selectedPosition() const;
    int reach() const { return reach_; }
    void setReach(int reach);

    QVariantMap selectedItem() const;
    const QString& filterText() const { return filterText_; }
    void setFilterText(const QString& text);

    /// Focuses the item at this row and reports whether there was one.
    Q_INVOKABLE bool focusItem(int row);
    /// Closes the item at this row.
    Q_INVOKABLE void closeItem(int row);
    /// Makes this row the selection, with the alignment haptic.
    Q_INVOKABLE void selectItem(int row);

    /// Where images of items are served from (see ItemImageProvider).
    static QString imageUrl(const WindowItem& item, const char* kind);
    /// Outside text as one line: line breaks and other control characters become spaces.
    static QString oneLine(const QString& text);

signals:
    void countChanged();
    void selectedPositionChanged();
    void reachChanged();
    void filterTextChanged();

private:
    void reset();
    /// Brings the rows into the order of `next` by moves when it holds the same items;
    /// false when it does not.
    bool reorder(const QList<WindowItem>& next);
    void selectionMoved();

    QPointer<WindowManager> manager_;
    QList<WindowItem> items_;
    int lastPosition_ = 0;
    int reach_ = 4;
    QString filterText_;
};

} // namespace kaleidra
