#pragma once

#include "oxel/Export.h"

namespace Oxel {

// The codec-interface version a codec was written against. Each codec has one
// static object of its own subclass (BmpFormatCodecApiVersion and so on); the
// session accepts codecs whose API major number is 6.
class OXEL_API FormatCodecApiVersionInterface {
 public:
  virtual ~FormatCodecApiVersionInterface();
  virtual int getApiMajor() const = 0;
  virtual int getApiMinor() const = 0;
};

}  // namespace Oxel
