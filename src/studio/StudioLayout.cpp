/*
 * Answers StudioLayout's column question by passing the width to galleryColumnCount.
 */
#include "studio/StudioLayout.h"

#include "studio/StudioFilter.h"

namespace kaleidra {

int StudioLayout::galleryColumns(double gridWidth) const { return galleryColumnCount(gridWidth); }

} // namespace kaleidra
