#pragma once

#include <cstdint>

#include "oxel/FormatCodecDensity.h"

// The density of a CALS raster: whole dots per inch, the same along both axes.
class CalsDensityProperty : public Oxel::FormatCodecDensity {
 public:
  // The default density of the property sets, and what clearing a write
  // frame's properties sets (the default header holds 0300).
  static constexpr std::int64_t kDefaultDensity = 200;

  // Default density (d, d), current and whole-number density (n, n); named
  // by the codec's density name, not required.
  CalsDensityProperty(std::int64_t defaultDensity, std::int64_t density);
  CalsDensityProperty(const CalsDensityProperty& other);
  ~CalsDensityProperty() override;
  CalsDensityProperty* clone() const override;

  // Only x equal to y and a whole number.
  bool setDensity(double x, double y) override;
  // Only DensityUnitInch.
  bool setUnit(int unit) override;
  int getCodecDensityCode() const override;

  std::int64_t wholeDensity() const { return whole_; }
  // Names it after its header record, "rdensty:", as the header's property
  // set and name lookups hand it out.
  void nameAfterRecord(bool required);

 private:
  std::int64_t whole_;
};
