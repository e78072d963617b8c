#pragma once

#include <cstdint>

namespace Oxel {

// Moves a row by a fraction of a pixel with a blend table. The table t gives,
// for each byte value v, the share t[v] carried to the neighbour.
class RowShearer {
 public:
  virtual ~RowShearer();
  // From the last byte to the first: dst[k] = v - t[v] + carry, carry = t[v],
  // v = src[k]. dst may lie at or after src in the same buffer.
  virtual void shearRow(void* dst, const void* src, const std::uint8_t* fractionTable) = 0;
  // Per column i: v = rows[rowIndexPerColumn[i]][i], dst[i] = v - T_i[v] +
  // carries[i], carries[i] = T_i[v], where T_i is the i-th 256-byte table.
  virtual void shearRowByColumns(void* dst, const std::uint8_t* const* rows,
                                 const int* rowIndexPerColumn, const std::uint8_t* tables,
                                 std::uint8_t* carries) = 0;
  virtual void* allocateWorkBuffer(int bytes) = 0;
  virtual void releaseWorkBuffer(void* buffer) = 0;
};

}  // namespace Oxel
