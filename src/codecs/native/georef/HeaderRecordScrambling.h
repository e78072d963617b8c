#pragma once

// The fixed scrambling of raster header records in .res files: the bits of
// every byte are rotated and the bytes are moved by a cyclic shift of their
// positions within the 208-byte record. There is no key.

#include <cstdint>

#include "codecs/native/georef/RasterHeaderRecord.h"

void scrambleHeaderRecord(std::uint8_t record[RasterHeaderRecord::kBytes]);
void unscrambleHeaderRecord(std::uint8_t record[RasterHeaderRecord::kBytes]);
