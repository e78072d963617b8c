/*
 * Declares three shearers with the same two operations, which differ in how many bytes they take
 * per step and where their work buffers come from. The plain one is present in every build, the
 * other two only where OXEL_BLIT_X86 is 1.
 */
#pragma once

#include <cstdint>

#include "runtime/blit/CpuFlags.h"
#include "runtime/blit/RowShearerBase.h"

// Shearers of 8-bit rows (width in bytes = pixels).

// Hands out its inline 1024-byte work buffer while its width is at most 1024.
class EightBitRowShearer final : public RowShearerBase {
 public:
  static constexpr int inlineBufferBytes = 1024;

  // The base is constructed before the members, so this->width() is already valid here. It asks
  // for the width the base holds, not the constructor's parameter of the same name.
  explicit EightBitRowShearer(int width)
      : RowShearerBase(width), useInline_(this->width() <= inlineBufferBytes) {}
  void shearRow(void* dst, const void* src, const std::uint8_t* fractionTable) override;
  void shearRowByColumns(void* dst, const std::uint8_t* const* rows, const int* rowIndexPerColumn,
                         const std::uint8_t* tables, std::uint8_t* carries) override;
  void* allocateWorkBuffer(int bytes) override;
  void releaseWorkBuffer(void* buffer) override;

 private:
  // Lives inside the object, so a pointer to it is valid only as long as the shearer exists.
  alignas(16) std::uint8_t inline_[inlineBufferBytes];
  bool useInline_;
  // True from the moment inline_ is handed out until it is released, which keeps two callers from
  // sharing it.
  bool inlineHandedOut_ = false;
};

#if OXEL_BLIT_X86
// 8 bytes per step.
class EightBitRowMMXShearer final : public RowShearerBase {
 public:
  explicit EightBitRowMMXShearer(int width) : RowShearerBase(width) {}
  void shearRow(void* dst, const void* src, const std::uint8_t* fractionTable) override;
  void shearRowByColumns(void* dst, const std::uint8_t* const* rows, const int* rowIndexPerColumn,
                         const std::uint8_t* tables, std::uint8_t* carries) override;
};

// 16 bytes per step; work buffers 16-byte aligned.
class EightBitRowSSE2Shearer final : public AlignedWorkBufferShearer {
 public:
  explicit EightBitRowSSE2Shearer(int width) : AlignedWorkBufferShearer(width) {}
  void shearRow(void* dst, const void* src, const std::uint8_t* fractionTable) override;
  void shearRowByColumns(void* dst, const std::uint8_t* const* rows, const int* rowIndexPerColumn,
                         const std::uint8_t* tables, std::uint8_t* carries) override;
};
#endif
