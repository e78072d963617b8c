#pragma once

#include <cstdint>

// Copies and fills of whole-pixel runs. Counts are in pixels; a count of 0
// or less does nothing. The copies run forwards.
void copyPixels8(void* dst, const void* src, int count);
void fillPixels8(void* dst, std::uint8_t value, int count);
void copyPixels16(void* dst, const void* src, int count);
void fillPixels16(void* dst, std::uint16_t value, int count);
void copyPixels32(void* dst, const void* src, int count);
void fillPixels32(void* dst, std::uint32_t value, int count);
void fillPixels64(void* dst, std::uint64_t value, int count);
