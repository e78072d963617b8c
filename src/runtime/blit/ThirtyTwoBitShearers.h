#pragma once

#include <cstdint>

#include "runtime/blit/CpuFlags.h"
#include "runtime/blit/RowShearerBase.h"

// Shearers of 32-bit rows (width in bytes = pixels * 4). Each channel byte
// carries from the same byte of the pixel to its right; shearRowByColumns
// takes one row index and one 256-byte table per pixel and one carry per byte.

class ThirtyTwoBitRowShearer final : public RowShearerBase {
 public:
  explicit ThirtyTwoBitRowShearer(int width) : RowShearerBase(width) {}
  void shearRow(void* dst, const void* src, const std::uint8_t* fractionTable) override;
  void shearRowByColumns(void* dst, const std::uint8_t* const* rows, const int* rowIndexPerColumn,
                         const std::uint8_t* tables, std::uint8_t* carries) override;
};

#if OXEL_BLIT_X86
// 8 bytes per step.
class ThirtyTwoBitRowMMXShearer final : public RowShearerBase {
 public:
  explicit ThirtyTwoBitRowMMXShearer(int width) : RowShearerBase(width) {}
  void shearRow(void* dst, const void* src, const std::uint8_t* fractionTable) override;
  void shearRowByColumns(void* dst, const std::uint8_t* const* rows, const int* rowIndexPerColumn,
                         const std::uint8_t* tables, std::uint8_t* carries) override;
};

// 16 bytes per step; work buffers 16-byte aligned.
class ThirtyTwoBitRowSSE2Shearer final : public AlignedWorkBufferShearer {
 public:
  explicit ThirtyTwoBitRowSSE2Shearer(int width) : AlignedWorkBufferShearer(width) {}
  void shearRow(void* dst, const void* src, const std::uint8_t* fractionTable) override;
  void shearRowByColumns(void* dst, const std::uint8_t* const* rows, const int* rowIndexPerColumn,
                         const std::uint8_t* tables, std::uint8_t* carries) override;
};
#endif
