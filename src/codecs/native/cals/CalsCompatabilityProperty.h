#pragma once

#include "oxel/FormatCodecBooleanProperty.h"

// The CALS write frame's compatibility flag. It is stored and reported; it
// does not change the file written.
class CalsCompatabilityProperty : public Oxel::FormatCodecBooleanProperty {
 public:
  explicit CalsCompatabilityProperty(bool value);
  CalsCompatabilityProperty(const CalsCompatabilityProperty& other);
  ~CalsCompatabilityProperty() override;
  CalsCompatabilityProperty* clone() const override;
};
