#pragma once

#include "platform/Vocabulary.h"

#include <QObject>
#include <QVariantMap>
#include <QtQmlIntegration/qqmlintegration.h>

class QQmlEngine;
class QJSEngine;

namespace kaleidra {

class HotkeyManager;

/// The platform's words for the views: `Words.text.footer`, `Words.text.bannerPending.arg(name)`.
/// The texts that name the trigger name the one in use, and follow it when it changes.
class Words : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QVariantMap text READ text NOTIFY textChanged)

public:
    explicit Words(const platform::Vocabulary& words, QObject* parent = nullptr);
    static Words* create(QQmlEngine*, QJSEngine*);

    QVariantMap text() const { return text_; }
    /// Names this manager's trigger in the texts, from now on.
    void followTrigger(HotkeyManager& hotkeys);

signals:
    void textChanged();

private:
    QVariantMap words_; ///< as the platform has them
    QVariantMap text_;  ///< as shown
};

} // namespace kaleidra
