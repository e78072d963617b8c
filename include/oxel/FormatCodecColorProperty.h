/*
 * Pairs one colour with the role it plays, so a foreground and a background colour take two
 * separate property objects.
 */
#pragma once

#include <cstdint>

#include "oxel/FormatCodecPropertyInterface.h"
#include "oxel/PixelTypes.h"

// Numbering starts at 1, so a zeroed role matches neither enumerator.
enum ColorRole : std::int32_t {
  ColorRoleForeground = 1,
  ColorRoleBackground = 2,
};

namespace Oxel {

// A foreground or background colour.
class OXEL_API FormatCodecColorProperty : public FormatCodecPropertyInterface {
 public:
  explicit FormatCodecColorProperty(int role);
  FormatCodecColorProperty(const FormatCodecColorProperty& other);
  ~FormatCodecColorProperty() override;
  FormatCodecColorProperty* clone() const override;

  virtual PixelValue getColor() const;
  // ColorRole.
  virtual int getColorRole() const;
  // Takes colour and role together; there is no setter for the role alone.
  virtual bool setColor(PixelValue color, int role);

 protected:
  PixelValue color_{PixelTypeData1};
  std::int32_t role_;
};

}  // namespace Oxel
