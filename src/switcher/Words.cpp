/*
 * Keeps the platform vocabulary as a map, plus a shown copy in which every string text has been
 * through the hotkey manager's namingTrigger. The shown copy is rebuilt whenever the triggers
 * change. create() builds the QML singleton from the current platform and ties it to the shared
 * HotkeyManager.
 */
#include "switcher/Words.h"

#include "input/HotkeyManager.h"
#include "platform/Platform.h"

#include <QPointer>

namespace kaleidra {

Words::Words(const platform::Vocabulary& words, QObject* parent)
    : QObject(parent), words_(words.toMap()), text_(words_) {}

Words* Words::create(QQmlEngine*, QJSEngine*) {
    auto* words = new Words(*platform::Platform::current().words);
    words->followTrigger(HotkeyManager::shared());
    return words;
}

void Words::followTrigger(HotkeyManager& hotkeys) {
    auto name = [this, manager = QPointer<HotkeyManager>(&hotkeys)] {
        // If the manager is gone, the texts stay as they were last named.
        if (!manager)
            return;
        QVariantMap named;
        for (auto it = words_.cbegin(); it != words_.cend(); ++it)
            named.insert(it.key(), it.value().typeId() == QMetaType::QString
                                       ? QVariant(manager->namingTrigger(it.value().toString()))
                                       : it.value());
        // Comparing first means textChanged fires only on a real change. Non-string values are
        // copied as they are.
        if (named == text_)
            return;
        text_ = std::move(named);
        emit textChanged();
    };
    connect(&hotkeys, &HotkeyManager::triggersChanged, this, name);
    // Naming once right away makes text_ name the current trigger before any change arrives.
    name();
}

} // namespace kaleidra
