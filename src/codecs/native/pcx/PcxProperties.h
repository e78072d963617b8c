#pragma once

#include <cstdint>

#include "oxel/FormatCodecDensity.h"
#include "oxel/FormatCodecPropertySetIterator.h"

// The properties a PCX frame hands out: its density and the valid
// correlations of its side files.
class PcxPropertySetIterator : public Oxel::FormatCodecPropertySetIterator {
 public:
  PcxPropertySetIterator();
  ~PcxPropertySetIterator() override;
};

// The header's horizontal and vertical dots per inch, two 16-bit values.
class PcxDensityProperty : public Oxel::FormatCodecDensity {
 public:
  PcxDensityProperty(std::uint16_t horizontal, std::uint16_t vertical);
  PcxDensityProperty(const PcxDensityProperty& other);
  ~PcxDensityProperty() override;
  PcxDensityProperty* clone() const override;
  // Whole numbers only; each keeps its low 16 bits.
  bool setDensity(double x, double y) override;
  // Only DensityUnitInch.
  bool setUnit(int unit) override;
  int getCodecDensityCode() const override;

  std::uint16_t horizontal() const { return horizontal_; }
  std::uint16_t vertical() const { return vertical_; }

 private:
  std::uint16_t horizontal_;
  std::uint16_t vertical_;
};
