/*
 * Connects the 8-bit shearers to the shared shear kernels, with 1 as the number of bytes per
 * pixel. Each class casts the untyped rows to bytes and passes its own width; the arithmetic is in
 * the kernels. The plain shearer also manages a work buffer inside the object, and falls back to
 * RowShearerBase when that buffer cannot serve a request.
 */
#include "runtime/blit/EightBitShearers.h"

#include "runtime/blit/ShearKernels.h"

using namespace ShearKernels;

void EightBitRowShearer::shearRow(void* dst, const void* src, const std::uint8_t* fractionTable) {
  shearRowPlain<1>(static_cast<Byte*>(dst), static_cast<const Byte*>(src), width(), fractionTable);
}

void EightBitRowShearer::shearRowByColumns(void* dst, const std::uint8_t* const* rows,
                                           const int* rowIndexPerColumn,
                                           const std::uint8_t* tables, std::uint8_t* carries) {
  shearColumnsPlain<1>(static_cast<Byte*>(dst), rows, rowIndexPerColumn, tables, carries, 0,
                       width());
}

// With a width of 600, a first request for 1000 bytes gets inline_, and a second one made before
// the release goes to the base class. A negative size or one above 1024 goes there too.
void* EightBitRowShearer::allocateWorkBuffer(int bytes) {
  // The inline buffer serves one request at a time that fits in it.
  if (useInline_ && !inlineHandedOut_ && bytes >= 0 && bytes <= inlineBufferBytes) {
    inlineHandedOut_ = true;
    return inline_;
  }
  return RowShearerBase::allocateWorkBuffer(bytes);
}

// The address alone tells where a buffer came from, so callers must pass back the exact pointer
// they received. Releasing inline_ only makes it available again; nothing is freed.
void EightBitRowShearer::releaseWorkBuffer(void* buffer) {
  if (buffer == inline_) {
    inlineHandedOut_ = false;
    return;
  }
  RowShearerBase::releaseWorkBuffer(buffer);
}

#if OXEL_BLIT_X86
// Same contract as the plain version; the first template argument, 8 here and 16 in the SSE2
// class, is the number of bytes handled per step.
void EightBitRowMMXShearer::shearRow(void* dst, const void* src,
                                     const std::uint8_t* fractionTable) {
  shearRowLanes<8, 1>(static_cast<Byte*>(dst), static_cast<const Byte*>(src), width(),
                      fractionTable);
}

void EightBitRowMMXShearer::shearRowByColumns(void* dst, const std::uint8_t* const* rows,
                                              const int* rowIndexPerColumn,
                                              const std::uint8_t* tables, std::uint8_t* carries) {
  shearColumnsLanes<8, 1>(static_cast<Byte*>(dst), rows, rowIndexPerColumn, tables, carries,
                          width());
}

void EightBitRowSSE2Shearer::shearRow(void* dst, const void* src,
                                      const std::uint8_t* fractionTable) {
  shearRowLanes<16, 1>(static_cast<Byte*>(dst), static_cast<const Byte*>(src), width(),
                       fractionTable);
}

void EightBitRowSSE2Shearer::shearRowByColumns(void* dst, const std::uint8_t* const* rows,
                                               const int* rowIndexPerColumn,
                                               const std::uint8_t* tables,
                                               std::uint8_t* carries) {
  shearColumnsLanes<16, 1>(static_cast<Byte*>(dst), rows, rowIndexPerColumn, tables, carries,
                           width());
}
#endif
