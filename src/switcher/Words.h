#pragma once

#include "platform/Vocabulary.h"

#include <QObject>
#include <QVariantMap>
#include <QtQmlIntegration/qqmlintegration.h>

class QQmlEngine;
class QJSEngine;

namespace kaleidra {

/// The platform's words for the views: `Words.text.footer`, `Words.text.bannerPending.arg(name)`.
class Words : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QVariantMap text READ text CONSTANT)

public:
    explicit Words(const platform::Vocabulary& words, QObject* parent = nullptr);
    static Words* create(QQmlEngine*, QJSEngine*);

    QVariantMap text() const { return text_; }

private:
    QVariantMap text_;
};

} // namespace kaleidra
