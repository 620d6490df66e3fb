#pragma once

#include "app/AppDelegate.h"
#include "input/HotkeyManager.h"
#include "platform/fake/FakePlatform.h"
#include "switcher/SoundEffectManager.h"
#include "windows/WindowManager.h"

#include <QCoreApplication>
#include <QQuickItem>
#include <functional>
#include <memory>

namespace kaleidra::testing {

/// The shell on the fake desktop, offscreen, with manual queues and the fake clock.
struct Shell {
    platform::fake::FakePlatform& fake;
    platform::Platform platform = fake.platform();
    std::unique_ptr<WindowManager> windows;
    std::unique_ptr<HotkeyManager> hotkeys;
    std::unique_ptr<AppDelegate> delegate;

    /// `words`: the platform's words the shell speaks (the fake desktop's own by default).
    explicit Shell(platform::fake::FakePlatform& f, int windowCount,
                   const platform::Vocabulary* words = nullptr)
        : fake(f) {
        if (words)
            platform.words = words;
        for (int n = 1; n <= windowCount; ++n)
            fake.addAppWindow(n, QStringLiteral("App%1").arg(n), static_cast<std::uint32_t>(n),
                              QStringLiteral("w%1").arg(n));
        windows = std::make_unique<WindowManager>(platform, SoundEffectManager::shared());
        hotkeys = std::make_unique<HotkeyManager>(platform, *windows);
        delegate = std::make_unique<AppDelegate>(platform, *windows, *hotkeys);
        delegate->start();
        fake.drain();
    }
    /// Runs what the tap posted and what it led to.
    void settle() {
        fake.drain();
        QCoreApplication::processEvents();
    }
};

/// Google Chrome, without an icon, whose open tabs are these lines
/// ("title|||address|||window|||tab").
inline void addChromeTabs(platform::fake::FakePlatform& fake, const QStringList& tabs) {
    fake.addApplication({80,
                         "Google Chrome",
                         QStringLiteral("google-chrome"),
                         {},
                         platform::ActivationPolicy::Regular,
                         {}});
    platform::TabListing listing;
    for (const QString& line : tabs) {
        const QStringList parts = line.split(QStringLiteral("|||"));
        const qsizetype n = parts.size();
        listing.tabs.push_back({parts.mid(0, n - 3).join(QStringLiteral("|||")), parts[n - 3],
                                parts[n - 2].toInt(), parts[n - 1].toInt()});
    }
    fake.setBrowserTabs(QStringLiteral("Google Chrome"), listing);
}

inline QQuickItem* findItem(QQuickItem* root, const char* name) {
    if (root->objectName() == QLatin1String(name))
        return root;
    for (auto* child : root->childItems())
        if (auto* found = findItem(child, name))
            return found;
    return nullptr;
}

/// Every item under root with this object name, in tree order.
inline QList<QQuickItem*> findItems(QQuickItem* root, const char* name) {
    QList<QQuickItem*> found;
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
        if (item->objectName() == QLatin1String(name))
            found << item;
        for (auto* child : item->childItems())
            walk(child);
    };
    walk(root);
    return found;
}

/// The texts of every visible text item under root, in tree order.
inline QStringList visibleTexts(QQuickItem* root) {
    QStringList texts;
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
        if (!item->isVisible())
            return;
        if (item->inherits("QQuickText"))
            texts << item->property("text").toString();
        for (auto* child : item->childItems())
            walk(child);
    };
    walk(root);
    return texts;
}

} // namespace kaleidra::testing
