/*
 * Helpers for the shear filters that connect an input, give an unusable filter an empty state,
 * read an optional factor and fill runs of pixels.
 */
#include "transforms/ShearSupport.h"

#include <cstring>

#include "oxel/DataModel.h"
#include "oxel/ImageFilter.h"
#include "oxel/RowProviderInterface.h"

namespace Oxel {

namespace ShearSupport {

// Takes the input over in both outcomes: on failure it is deleted and the filter set up as empty.
// With plainBytesAsGray, plain 8-bit input that could not be connected as wanted is tried once
// more in its own model.
bool connectInput(ImageFilter& filter, RowProviderInterface* input, const DataModel* wanted,
                  bool plainBytesAsGray) {
  if (!input) {
    initNotValid(filter);
    return false;
  }
  RowProviderInterface* added = input;
  bool connected = wanted ? filter.addInputAs(added, *wanted) : filter.addInput(added);
  if (!connected && added && plainBytesAsGray) {
    const DataModel* own = added->getDataModel();
    if (own && own->getDataModelType() == DataModelTypePlain &&
        own->getDataType() == DataType8Bit)
      connected = filter.addInput(added);
  }
  if (!connected) {
    delete added;  // refused: still ours (null when a foreign converter took it)
    initNotValid(filter);
    return false;
  }
  return true;
}

// The zero is static because a reference to it is returned and must outlive the call.
const double& factorOf(const double* s) {
  static const double zero = 0.0;
  return s ? *s : zero;
}

void initNotValid(ImageFilter& filter) {
  filter.initWithModel(Size{}, DataModel(SampleFormatUnsigned, DataType8Bit, 8));
}

void fillPixels(std::uint8_t* at, int count, const std::uint8_t* value, int pixelBytes) {
  if (count <= 0 || pixelBytes <= 0) return;
  const std::size_t unit = static_cast<std::size_t>(pixelBytes);
  const std::size_t total = unit * static_cast<std::size_t>(count);
  if (unit == 1) {
    std::memset(at, value[0], total);
    return;
  }
  std::memcpy(at, value, unit);
  // Doubling copies from the pixels already written.
  std::size_t done = unit;
  // Five 3-byte pixels grow through 3, 6, 12 and 15 bytes, the last step being cut to the 3 bytes
  // left.
  while (done < total) {
    const std::size_t step = done < total - done ? done : total - done;
    std::memcpy(at + done, at, step);
    done += step;
  }
}

}  // namespace ShearSupport

}  // namespace Oxel
