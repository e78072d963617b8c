#pragma once

#include "oxel/Export.h"
#include "oxel/FormatCodecCorrelation.h"
#include "oxel/FormatCodecExternalCorrelationInterface.h"

namespace Oxel {

// A correlation whose values live in a side file. Codecs find these among the
// items of a property set by dynamic_cast.
class OXEL_API FormatCodecExternalCorrelation : public FormatCodecCorrelation,
                                                public FormatCodecExternalCorrelationInterface {
 public:
  ~FormatCodecExternalCorrelation() override;
  FormatCodecExternalCorrelation* clone() const override = 0;

 protected:
  FormatCodecExternalCorrelation();
  FormatCodecExternalCorrelation(const FormatCodecExternalCorrelation& other);
};

}  // namespace Oxel
