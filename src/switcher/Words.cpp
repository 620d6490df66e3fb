#include "switcher/Words.h"

#include "platform/Platform.h"

namespace kaleidra {

Words::Words(const platform::Vocabulary& words, QObject* parent)
    : QObject(parent), text_(words.toMap()) {}

Words* Words::create(QQmlEngine*, QJSEngine*) {
    return new Words(*platform::Platform::current().words);
}

} // namespace kaleidra
