/*
 * Binds the row shearers for 4-byte pixels to the shared kernels: a plain one and, on x86 builds,
 * one with 8-byte and one with 16-byte steps. The methods just cast the row pointers and pass on
 * the base's width(), so the shear arithmetic itself lives in ShearKernels and the variants differ
 * in their template arguments.
 */
#include "runtime/blit/ThirtyTwoBitShearers.h"

#include "runtime/blit/ShearKernels.h"

using namespace ShearKernels;

void ThirtyTwoBitRowShearer::shearRow(void* dst, const void* src, const std::uint8_t* fractionTable) {
  shearRowPlain<4>(static_cast<Byte*>(dst), static_cast<const Byte*>(src), width(), fractionTable);
}

void ThirtyTwoBitRowShearer::shearRowByColumns(void* dst, const std::uint8_t* const* rows,
                                           const int* rowIndexPerColumn,
                                           const std::uint8_t* tables, std::uint8_t* carries) {
  // The 0 and width() make the plain kernel cover the whole row; the lane kernels below take the
  // width alone.
  shearColumnsPlain<4>(static_cast<Byte*>(dst), rows, rowIndexPerColumn, tables, carries, 0,
                       width());
}

#if OXEL_BLIT_X86
void ThirtyTwoBitRowMMXShearer::shearRow(void* dst, const void* src,
                                     const std::uint8_t* fractionTable) {
  // 8 is the bytes per step and 4 the distance from a channel byte to the same channel on its
  // right, so a step spans 2 pixels.
  shearRowLanes<8, 4>(static_cast<Byte*>(dst), static_cast<const Byte*>(src), width(),
                      fractionTable);
}

void ThirtyTwoBitRowMMXShearer::shearRowByColumns(void* dst, const std::uint8_t* const* rows,
                                              const int* rowIndexPerColumn,
                                              const std::uint8_t* tables, std::uint8_t* carries) {
  shearColumnsLanes<8, 4>(static_cast<Byte*>(dst), rows, rowIndexPerColumn, tables, carries,
                          width());
}

void ThirtyTwoBitRowSSE2Shearer::shearRow(void* dst, const void* src,
                                      const std::uint8_t* fractionTable) {
  shearRowLanes<16, 4>(static_cast<Byte*>(dst), static_cast<const Byte*>(src), width(),
                       fractionTable);
}

void ThirtyTwoBitRowSSE2Shearer::shearRowByColumns(void* dst, const std::uint8_t* const* rows,
                                               const int* rowIndexPerColumn,
                                               const std::uint8_t* tables,
                                               std::uint8_t* carries) {
  shearColumnsLanes<16, 4>(static_cast<Byte*>(dst), rows, rowIndexPerColumn, tables, carries,
                           width());
}
#endif
