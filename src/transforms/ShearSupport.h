#pragma once

// What the shears and the rotation share: connecting their input, the
// placeholder state of a filter that is not valid, and pixel fills.

#include <cstddef>
#include <cstdint>

namespace Oxel {

class DataModel;
class ImageFilter;
class RowProviderInterface;

namespace ShearSupport {

// Adds the input to the filter, in the wanted model, or in its own when
// wanted is null. With plainBytesAsGray an 8-bit plain data input refused in
// the wanted model is added in its own, its bytes taken as levels. On
// refusal the input is deleted, the filter gets its placeholder state and
// the answer is false.
bool connectInput(ImageFilter& filter, RowProviderInterface* input, const DataModel* wanted,
                  bool plainBytesAsGray);
// The size 0 x 0 and an 8-bit plain model, so that a filter that is not
// valid still answers its size, model and row bytes.
void initNotValid(ImageFilter& filter);
// The factor a shear is made with: *s, or 0 for a null factor.
const double& factorOf(const double* s);
// Writes count pixels of pixelBytes bytes each, all equal to value.
void fillPixels(std::uint8_t* at, int count, const std::uint8_t* value, int pixelBytes);

}  // namespace ShearSupport

}  // namespace Oxel
