#pragma once

#include "oxel/FormatCodecPropertyInterface.h"

namespace Oxel {

// A double within an inclusive range. Set comes before get here, the
// opposite of the integer property.
class OXEL_API FormatCodecDoubleProperty : public FormatCodecPropertyInterface {
 public:
  FormatCodecDoubleProperty(const double& min, const double& max, const double& value);
  FormatCodecDoubleProperty(const FormatCodecDoubleProperty& other);
  ~FormatCodecDoubleProperty() override;
  FormatCodecDoubleProperty* clone() const override;

  virtual void getDefaultValue(double& out) const;
  // False, and nothing changes, unless min <= value <= max (NaN is refused).
  virtual bool setValue(const double& value);
  virtual void getValue(double& out) const;
  virtual void getRange(double& min, double& max) const;

 protected:
  double defaultValue_;
  double max_;
  double min_;
  double value_;
};

}  // namespace Oxel
