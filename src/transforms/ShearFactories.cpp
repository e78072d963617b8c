/*
 * Turns an input and a shear factor into the X or Y shear object that suits its pixels, or into
 * null when none can be made. Both factories take the input over at once and run the same course:
 * prepare settles the fill and the model and picks a class, a size check keeps the result within
 * the int range, the rounded or interpolated variant is built, and validOrNull drops one that is
 * not valid. The chain pointer holds the input until a shear's constructor receives it, so a null
 * returned before that point also deletes the input.
 */
#include <cmath>
#include <limits>
#include <memory>
#include <type_traits>

#include "oxel/ColorModels.h"
#include "oxel/DataModel.h"
#include "oxel/RowProviderInterface.h"
#include "transforms/Shears.h"
#include "transforms/StandardModel.h"

namespace Oxel {

namespace {

enum class ShearClass { None, Gray, Rgb, Data16u, Data16s, Data32u, Data32s, Data32f };

// Models other than RgbGrayModel are not asked for alpha and count as opaque; one level below 255
// is enough for true.
bool hasTransparentLevel(const DataModel& model) {
  const auto* gray = dynamic_cast<const RgbGrayModel*>(&model);
  if (!gray) return false;
  for (int level = 0; level < 256; ++level)
    if (gray->getAlpha(level) != 255) return true;
  return false;
}

// The class for the model; gray as RGB reports itself through grayAsRgb.
ShearClass classFor(const DataModel& model, bool alphaAware, bool withData, bool& grayAsRgb) {
  grayAsRgb = false;
  switch (model.getDataModelType()) {
    case DataModelTypeBitonal: return ShearClass::Gray;
    case DataModelTypeGray:
      grayAsRgb = alphaAware && hasTransparentLevel(model);
      return grayAsRgb ? ShearClass::Rgb : ShearClass::Gray;
    case DataModelTypePalette:
    case DataModelTypeRgb: return ShearClass::Rgb;
    case DataModelTypePlain: {
      const DataType type = model.getDataType();
      if (type == DataType1Bit || type == DataType8Bit) return ShearClass::Gray;
      // Only createXShear passes withData as true, so a Y shear of plain 16-bit or 32-bit samples
      // ends here as None and the factory returns null.
      if (!withData) return ShearClass::None;
      const SampleFormat format = model.getSampleFormat();
      // Formats are settled by exclusion: 16-bit samples that are not unsigned count as signed,
      // and 32-bit ones that are neither unsigned nor signed as float. 64-bit and 128-bit samples
      // fall through to None.
      if (type == DataType16Bit)
        return format == SampleFormatUnsigned ? ShearClass::Data16u : ShearClass::Data16s;
      if (type == DataType32Bit) {
        if (format == SampleFormatUnsigned) return ShearClass::Data32u;
        if (format == SampleFormatSigned) return ShearClass::Data32s;
        return ShearClass::Data32f;
      }
      return ShearClass::None;
    }
    default: return ShearClass::None;
  }
}

// The first steps of both factories: the fill in the input's terms, and a
// plain model with colours in a standard one. Null when nothing can be
// sheared; the class for the chain otherwise.
std::unique_ptr<RowProviderInterface> prepare(RowProviderInterface* input, const double* s,
                                              PixelValue& fill, bool alphaAware, bool withData,
                                              ShearClass& shearClass, bool& grayAsRgb,
                                              Size& size) {
  // Ownership is taken before the first check, so that a refusal, such as a null or non-finite
  // factor, deletes the input instead of leaking it.
  std::unique_ptr<RowProviderInterface> chain(input);
  shearClass = ShearClass::None;
  if (!chain || !s || !std::isfinite(*s)) return nullptr;
  // The fill must be translated while chain is still the caller's own provider; after
  // convertToStandardModel the outermost provider may be another one, with other pixel terms.
  if (auto* filter = dynamic_cast<ImageFilter*>(chain.get())) filter->convertPixelValue(fill);
  chain.reset(convertToStandardModel(chain.release()));
  const DataModel* model = chain ? chain->getDataModel() : nullptr;
  if (!model) return nullptr;
  chain->getSize(size);
  if (size.width < 0 || size.height < 0) return nullptr;
  shearClass = classFor(*model, alphaAware, withData, grayAsRgb);
  if (shearClass == ShearClass::None) return nullptr;
  // The gray shears also serve plain 1-bit and 8-bit samples, so the fill is retagged as gray
  // while its value stays as it is.
  if (model->getDataModelType() == DataModelTypePlain && shearClass == ShearClass::Gray)
    fill.tag = PixelTypeGray;
  return chain;
}

// The rounded or the interpolated class over the chain. The chain is
// released only once the shear's memory is there, so that a failed
// allocation leaves it owned.
template <class Rounded, class Interpolated>
auto* make(bool rounded, std::unique_ptr<RowProviderInterface>& chain, const double* s,
           const PixelValue& fill) {
  using Base = std::conditional_t<std::is_base_of_v<XShear, Rounded>, XShear*, YShear*>;
  // C++17 sequences the allocation before the constructor arguments, so release() does not run
  // when the allocation throws. Both returns cast to the same base pointer because auto* must
  // deduce a single type.
  if (rounded) return static_cast<Base>(new Rounded(chain.release(), s, fill));
  return static_cast<Base>(new Interpolated(chain.release(), s, fill));
}

// Gives callers either a valid shear or null, so they need no isValid check of their own.
template <class Shear>
Shear* validOrNull(Shear* shear) {
  if (shear->isValid()) return shear;
  delete shear;
  return nullptr;
}

// Kept as a double so that the size checks run in floating point, where a large factor cannot
// overflow an int. The X check for a width of 1000, 2001 rows and a factor of -0.5 compares 1000 +
// 0.5 * 2000 = 2000 with this limit.
constexpr double kInt32Max = std::numeric_limits<std::int32_t>::max();

}  // namespace

XShear* createXShear(RowProviderInterface* input, const double* s, PixelValue fill, bool rounded,
                     bool alphaAware) {
  ShearClass shearClass;
  bool grayAsRgb = false;
  Size size{};
  std::unique_ptr<RowProviderInterface> chain =
      prepare(input, s, fill, alphaAware, true, shearClass, grayAsRgb, size);
  if (!chain) return nullptr;
  // The output width before roundToInt could saturate it.
  if (size.width + std::fabs(*s) * (size.height > 0 ? size.height - 1 : 0) > kInt32Max)
    return nullptr;
  XShear* shear = nullptr;
  switch (shearClass) {
    case ShearClass::Gray:
      shear = make<GrayXShearRounded, GrayXShearInterpolated>(rounded, chain, s, fill);
      break;
    case ShearClass::Rgb:
      shear = make<RgbXShearRounded, RgbXShearInterpolated>(rounded, chain, s, fill);
      break;
    case ShearClass::Data16u:
      shear = make<Data16uXShearRounded, Data16uXShearInterpolated>(rounded, chain, s, fill);
      break;
    case ShearClass::Data16s:
      shear = make<Data16sXShearRounded, Data16sXShearInterpolated>(rounded, chain, s, fill);
      break;
    case ShearClass::Data32u:
      shear = make<Data32uXShearRounded, Data32uXShearInterpolated>(rounded, chain, s, fill);
      break;
    case ShearClass::Data32s:
      shear = make<Data32sXShearRounded, Data32sXShearInterpolated>(rounded, chain, s, fill);
      break;
    case ShearClass::Data32f:
      shear = make<Data32fXShearRounded, Data32fXShearInterpolated>(rounded, chain, s, fill);
      break;
    case ShearClass::None: return nullptr;
  }
  return validOrNull(shear);
}

YShear* createYShear(RowProviderInterface* input, const double* s, PixelValue fill, bool rounded,
                     bool alphaAware) {
  ShearClass shearClass;
  bool grayAsRgb = false;
  Size size{};
  std::unique_ptr<RowProviderInterface> chain =
      prepare(input, s, fill, alphaAware, false, shearClass, grayAsRgb, size);
  if (!chain) return nullptr;
  // The output height before ceilToInt could saturate it.
  if (size.height + std::ceil(std::fabs(*s) * (size.width > 0 ? size.width - 1 : 0)) > kInt32Max)
    return nullptr;
  YShear* shear = nullptr;
  if (shearClass == ShearClass::Gray) {
    shear = make<GrayYShearRounded, GrayYShearInterpolated>(rounded, chain, s, fill);
  } else if (shearClass == ShearClass::Rgb) {
    // The interpolated RGB class takes an extra alpha argument, so this pair cannot go through
    // make.
    shear = rounded ? static_cast<YShear*>(new RgbYShearRounded(chain.release(), s, fill))
                    : new RgbYShearInterpolated(chain.release(), s, fill, alphaAware || grayAsRgb);
  } else {
    return nullptr;
  }
  return validOrNull(shear);
}

}  // namespace Oxel
