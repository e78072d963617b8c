#pragma once

// The factories of the blitters. Each returns a new object that the caller
// owns and deletes, or null when memory is short or the arguments are outside
// what the factory makes. A transparent request with a null key is served
// with an all-zero key of PixelType 1.
//
// Directions: 0 left to right, 1 right to left (mirrored), 2 a column in
// order, 3 a column in reverse order.

#include "oxel/PixelTypes.h"
#include "runtime/blit/BitonalScanner.h"
#include "runtime/blit/PixelColumnCopier.h"
#include "runtime/blit/PixelCopier.h"
#include "runtime/blit/RowShearer.h"
#include "runtime/blit/RowSplitter.h"
#include "runtime/blit/RowStitcher.h"

// DataType 0 to 5.
Oxel::PixelCopier* createPixelCopier(DataType type, bool transparent, const PixelValue* key);
// DataType 0 to 5, direction 2 or 3.
Oxel::PixelColumnCopier* createPixelColumnCopier(DataType type, int direction);
// DataType 0 to 4, direction 0 to 3.
Oxel::RowStitcher* createRowStitcher(DataType type, int direction, bool transparent,
                                     const PixelValue* key);
// DataType 0 to 4; direction 2 and 3 give column splitters, 0 a row
// splitter in order and any other value a mirrored row splitter.
Oxel::RowSplitter* createRowSplitter(DataType type, int direction, bool transparent,
                                     const PixelValue* key);
// RGBA blending splitter and copier of an opacity (limited to 0..255).
Oxel::RowSplitter* createBlendRowSplitter(int direction, int opacity, bool transparent,
                                          const PixelValue* key);
Oxel::PixelCopier* createBlender(int opacity, bool transparent, const PixelValue* key);
// DataType 1 or 3; rowBytes is the row width in bytes (at least 0); xShear
// for row-by-row shears, false for the column-wise shear.
Oxel::RowShearer* createRowShearer(DataType type, int rowBytes, bool xShear);
Oxel::BitonalScanner* createBitonalScanner(int width);
