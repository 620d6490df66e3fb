#pragma once

#include "platform/Vocabulary.h"

namespace kaleidra::platform::macos {

/// The texts Kaleidra shows on macOS: the Mac's own names for its keys, places and services.
const Vocabulary& words();

} // namespace kaleidra::platform::macos
