/*
 * Holds an alpha association code beside a second integer, each read and replaced on its own; the
 * setters return nothing, so callers get no sign of a refused value.
 */
#pragma once

#include <cstdint>

#include "oxel/FormatCodecPropertyInterface.h"

namespace Oxel {

// How alpha is associated with the colour samples.
class OXEL_API FormatCodecAssociation : public FormatCodecPropertyInterface {
 public:
  FormatCodecAssociation(int association, int second);
  FormatCodecAssociation(const FormatCodecAssociation& other);
  ~FormatCodecAssociation() override;
  // The narrowed return type spares callers a cast; they own the copy.
  FormatCodecAssociation* clone() const override;

  virtual int getAssociation() const;
  virtual void setAssociation(int association);
  virtual int getSecondValue() const;
  virtual void setSecondValue(int value);

 protected:
  std::int32_t association_;
  std::int32_t secondValue_;
};

}  // namespace Oxel
