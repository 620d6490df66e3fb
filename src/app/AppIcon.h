#pragma once

#include <QImage>

namespace kaleidra {

/// Kaleidra's icon, drawn: a ringed planet in the cosmic colours on a dark disc.
QImage appIcon(int size);

} // namespace kaleidra
