/*
 * Resamples an image in two separate passes, one filter for the width and one for the height, each
 * output sample being a weighted sum of input samples (taps). A constructor connects its input,
 * checks the model and calls setup, which allocates the buffers and sets valid_ last. The X pass
 * builds the taps of all columns once; the Y pass builds them for each output row and keeps the
 * input rows it needs in a ring. getNextRow hands the rows to resampleRow or combineRows, and both
 * passes share the same rules for each sample type.
 */
#include "transforms/ResampleFilters.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "core/image/RowComposer.h"
#include "oxel/ColorModels.h"
#include "runtime/blit/BlitterFactory.h"

namespace Oxel {

namespace {

// The finer the samples, the smaller the epsilon given to createResampleKernel. Bitonal input uses
// the 8-bit value because its output is gray levels.
constexpr double kEightBitEpsilon = 0.0001;
constexpr double kSixteenBitEpsilon = 1e-6;
constexpr double kFloatEpsilon = 1e-10;
// Largest byte count for one block, and in the Y pass for the whole ring.
constexpr long long kMaxBlock = std::numeric_limits<std::int32_t>::max();

// Answers null for a count below 1, for more than kMaxBlock bytes and when memory runs out, so
// callers need a single test. Dividing the limit rather than multiplying the count avoids
// overflow: for 4-byte elements 536870911 is the largest count.
template <class T>
std::unique_ptr<T[]> allocate(long long count) {
  if (count < 1 || count > kMaxBlock / static_cast<long long>(sizeof(T))) return nullptr;
  return std::unique_ptr<T[]>(new (std::nothrow) T[static_cast<std::size_t>(count)]);
}

// trunc(0.5 + sum) within [low, high].
double roundedClamp(double sum, double low, double high) {
  const double v = std::trunc(0.5 + sum);
  if (!(v >= low)) return low;  // also for a NaN sum
  return v > high ? high : v;
}

// v within [low, high], by comparisons only, so that NaN samples (which
// leave low above high) give a defined result.
double within(double v, double low, double high) {
  if (v < low) v = low;
  if (v > high) v = high;
  return v;
}

// A weighted sum leaves the range easily when a weight is negative: -0.1 and 1.1 on samples 0 and
// 250 give 275, which becomes 255. Clamping comes before the cast, since converting an
// out-of-range double to an integer is undefined.
std::uint8_t level(double sum) { return static_cast<std::uint8_t>(roundedClamp(sum, 0.0, 255.0)); }

float loadFloat(const std::uint8_t* p) {
  float v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

std::uint16_t load16(const std::uint8_t* p) {
  std::uint16_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// One output sample of each model, from count taps whose samples pixel(k)
// points at.

template <class Pixel>
void grayRule(const ResampleTap* taps, int count, Pixel pixel, std::uint8_t* out) {
  // The sum is not divided by the total weight, so the taps must already be scaled to add up to 1.
  // Weights 0.25, 0.5 and 0.25 on 10, 20 and 31 give 20.25, stored as 20.
  double sum = 0.0;
  for (int k = 0; k < count; ++k) sum += static_cast<double>(taps[k].weight) * pixel(k)[0];
  *out = level(sum);
}

template <class Pixel>
void data16Rule(const ResampleTap* taps, int count, Pixel pixel, double minimum, double maximum,
                std::uint8_t* out) {
  double sum = 0.0;
  for (int k = 0; k < count; ++k) sum += static_cast<double>(taps[k].weight) * load16(pixel(k));
  // The maximum follows the model's bits, not the storage type: a sum of 4100 in a 12-bit model is
  // stored as 4095.
  const auto v = static_cast<std::uint16_t>(roundedClamp(sum, minimum, maximum));
  std::memcpy(out, &v, sizeof v);
}

// Samples equal to the no-data value z are missing: all missing gives z;
// missing weight of more than half the total gives z; otherwise the missing
// weight goes to the valid tap of largest weight. The result stays within
// the range of the valid samples (in the vertical pass, a result equal to z
// is left as it is).
template <class Pixel>
void floatRule(const ResampleTap* taps, int count, Pixel pixel, float z, bool vertical,
               std::uint8_t* out) {
  double total = 0.0;
  double missing = 0.0;
  double sum = 0.0;
  double low = std::numeric_limits<double>::infinity();
  double high = -std::numeric_limits<double>::infinity();
  int missingCount = 0;
  int largest = -1;
  for (int k = 0; k < count; ++k) {
    const double w = taps[k].weight;
    const float sample = loadFloat(pixel(k));
    total += w;
    if (sample == z) {
      missing += w;
      ++missingCount;
      continue;
    }
    sum += w * sample;
    // With the old bound as first argument, std::min and std::max keep it when the sample is NaN,
    // so a NaN never becomes a bound.
    low = std::min(low, static_cast<double>(sample));
    high = std::max(high, static_cast<double>(sample));
    // The strict comparison keeps the first tap when weights are equal.
    if (largest < 0 || taps[k].weight > taps[largest].weight) largest = k;
  }
  float result = 0.0f;
  if (count == 0) {
    result = 0.0f;
  } else if (missingCount == count) {
    result = z;
  } else if (missingCount == 0) {
    // Limiting to the samples' own range removes overshoot: weights -0.1 and 1.1 on 10 and 20 give
    // 21, stored as 20.
    result = static_cast<float>(within(sum, low, high));
  } else if (total < 2.0 * missing) {
    // Exactly half the weight missing does not lead here: 1.0 < 2.0 * 0.5 is false, so that gap is
    // filled below.
    result = z;
  } else {
    // Weights 0.25, 0.5 and 0.25 on z, 10 and 20 give sum 10 and missing 0.25; the tap on 10 is
    // the valid one of largest weight, so the result is 10 + 0.25 * 10 = 12.5.
    double o = sum + missing * loadFloat(pixel(largest));
    if (!(vertical && o == static_cast<double>(z))) o = within(o, low, high);
    result = static_cast<float>(o);
  }
  std::memcpy(out, &result, sizeof result);
}

template <class Pixel>
void rgbPlainRule(const ResampleTap* taps, int count, Pixel pixel, std::uint8_t* out) {
  // The four bytes are treated alike, so the alpha byte is blended like a colour.
  double sum[4] = {0.0, 0.0, 0.0, 0.0};
  for (int k = 0; k < count; ++k) {
    const double w = taps[k].weight;
    const std::uint8_t* p = pixel(k);
    for (int c = 0; c < 4; ++c) sum[c] += w * p[c];
  }
  for (int c = 0; c < 4; ++c) out[c] = level(sum[c]);
}

// Transparent pixels (alpha 0) lend their weight to the nearest opaque tap,
// the later one first; the output is opaque where opaque weight wins and
// the last transparent pixel where it does not.
template <class Pixel>
void rgbAlphaRule(const ResampleTap* taps, int count, Pixel pixel, std::uint8_t* out) {
  int transparent = 0;
  for (int k = 0; k < count; ++k) transparent += pixel(k)[3] == 0 ? 1 : 0;
  // A count of 0 also ends here, with zeros from the plain rule, so the code below can rely on at
  // least one tap.
  if (transparent == 0) {
    rgbPlainRule(taps, count, pixel, out);
    return;
  }
  if (transparent == count) {
    std::memcpy(out, pixel(0), 4);
    out[3] = 0;
    return;
  }
  // The colour sums start at 0.5 so that the truncation at the end rounds to nearest. Both weight
  // totals carry the same 0.5, which cancels in their comparison.
  double opaque = 0.5;
  double clear = 0.5;
  double sum[3] = {0.5, 0.5, 0.5};
  const std::uint8_t* remembered = nullptr;
  for (int k = 0; k < count; ++k) {
    const double w = taps[k].weight;
    const std::uint8_t* p = pixel(k);
    if (p[3] != 0) {
      opaque += w;
      for (int c = 0; c < 3; ++c) sum[c] += w * p[c];
      continue;
    }
    clear += w;
    remembered = p;
    const std::uint8_t* lender = nullptr;
    // The all-opaque and all-transparent cases have returned above, so an opaque tap exists and
    // the search ends with lender set. Between opaque taps at the same distance on both sides, the
    // one at k + d lends.
    for (int d = 1; !lender && (k + d < count || k - d >= 0); ++d) {
      if (k + d < count && pixel(k + d)[3] != 0)
        lender = pixel(k + d);
      else if (k - d >= 0 && pixel(k - d)[3] != 0)
        lender = pixel(k - d);
    }
    for (int c = 0; c < 3; ++c) sum[c] += w * lender[c];
  }
  // Weights 0.25, 0.5 and 0.25 with only the first tap transparent give clear 0.75 against opaque
  // 1.25: the pixel is opaque and the second tap's colour counts with 0.75 in all. An equal split
  // gives a transparent pixel.
  if (clear < opaque) {
    for (int c = 0; c < 3; ++c) out[c] = static_cast<std::uint8_t>(std::clamp(std::trunc(sum[c]), 0.0, 255.0));
    out[3] = 255;
  } else {
    std::memcpy(out, remembered, 4);
    out[3] = 0;
  }
}

// 2^bits - 1 of a 16-bit model, its bits limited to 1..16.
double sixteenBitMaximum(const DataModel& model) {
  // A 12-bit model gives 4095, a 16-bit one 65535. Limiting the bits keeps the shift defined and
  // the maximum within a 16-bit sample.
  const int bits = std::clamp(model.getBitsPerPixel(), 1, 16);
  return static_cast<double>((1u << bits) - 1u);
}

bool isData16(const DataModel* model) {
  return model && model->getDataModelType() == DataModelTypePlain &&
         model->getDataType() == DataType16Bit;
}

bool isFloat32(const DataModel* model) {
  return model && model->getDataModelType() == DataModelTypePlain &&
         model->getDataType() == DataType32Bit && model->getSampleFormat() == SampleFormatFloat;
}

// Adds input to the filter, as wanted (in its own model when wanted is null);
// a refused input is deleted. Answers the connected model or null.
const DataModel* connectInput(ImageFilter& filter, RowProviderInterface* input,
                              const DataModel* wanted) {
  if (!input) return nullptr;
  // The add calls take the pointer by reference and may change it, so the connected model is read
  // from added, not from input.
  RowProviderInterface* added = input;
  if (!(wanted ? filter.addInputAs(added, *wanted) : filter.addInput(added))) {
    delete added;
    return nullptr;
  }
  return added->getDataModel();
}

// Gray levels: a gray model, or plain 8-bit data.
const DataModel* connectGray(ImageFilter& filter, RowProviderInterface* input) {
  if (!input) return nullptr;
  RowProviderInterface* added = input;
  if (filter.addInputAs(added, RgbGrayModel())) return added->getDataModel();
  // The refused addInputAs may have left added null; then nothing can be connected and the delete
  // below does nothing.
  const DataModel* own = added ? added->getDataModel() : nullptr;
  if (own && own->getDataModelType() == DataModelTypePlain &&
      own->getDataType() == DataType8Bit && filter.addInput(added))
    return added->getDataModel();
  delete added;
  return nullptr;
}

bool isGrayLevels(const DataModel* model) {
  return model && model->getDataType() == DataType8Bit &&
         (model->getDataModelType() == DataModelTypeGray ||
          model->getDataModelType() == DataModelTypePlain);
}

// The answer can refer to a temporary fallback model, which dies at the end of the full
// expression. Pass it on directly as an argument, as the constructors do, and never store it.
const DataModel& modelOr(const DataModel* model, const DataModel& standIn) {
  return model ? *model : standIn;
}

}  // namespace

// ---------------------------------------------------------------- X side

XResampler::~XResampler() = default;

// Lets the Y pass drop a row it has no tap on without resampling it. The row still counts in
// rowsRead_, so getRowsRemaining stays in step with the input.
void XResampler::skipInputRow() {
  if (!xInput_ || rowsRead_ >= rowsTotal_) return;
  // Row composers can skip a row without copying it; every other input's
  // row is read and dropped.
  if (auto* composer = dynamic_cast<RowComposer*>(xInput_))
    composer->skipRow();
  else
    xInput_->getNextRow(inputRow_);
  ++rowsRead_;
}

bool XResampler::setInput(RowProviderInterface* input) {
  xInput_ = input;
  composerInput_ = dynamic_cast<RowComposer*>(input) != nullptr;
  return composerInput_;
}

XResamplerFilter::~XResamplerFilter() = default;

const DataModel* XResamplerFilter::connect(RowProviderInterface* input,
                                           const DataModel* wanted) {
  return connectInput(*this, input, wanted);
}

// The order matters. Size and model are set first, so that a filter that fails here still reports
// them; usable is tested before getInput(0) is asked for its row length, because a refused input
// leaves nothing there. After a false answer valid_ has not been set, and getNextRow delivers
// nothing.
bool XResamplerFilter::setup(int outputWidth, int kernel, double epsilon,
                             const DataModel& output, bool usable) {
  Size size{};
  if (getInputCount() == 1) getInput(0)->getSize(size);
  outputWidth_ = std::max(outputWidth, 0);
  inputWidth_ = size.width;
  initWithModel(Size{outputWidth_, std::max(size.height, 0)}, output);
  std::unique_ptr<Resampler> resampler(createResampleKernel(kernel, epsilon));
  if (!usable || !resampler || outputWidth < 1 || size.width < 1 || size.height < 0)
    return false;
  // The larger of the reported and the computed length, so that a tap on the last pixel stays
  // inside the buffer.
  const int inputRowBytes =
      std::max(getInput(0)->getRowBytes(),
               rowBytesForDataType(size.width, getInput(0)->getDataModel()->getDataType()));
  if (inputRowBytes < 1 || getRowBytes() < 1) return false;
  const double scale = static_cast<double>(outputWidth) / size.width;
  const long long capacity = resampleTapCapacity(resampler->getSupport(), scale);
  entries_ = allocate<ResampleEntry>(outputWidth);
  // One block with room for capacity taps for each output column; resampleRow reaches them through
  // entries_.
  taps_ = allocate<ResampleTap>(capacity * outputWidth);
  if (!entries_ || !taps_) return false;
  try {
    inputRow_.resize(inputRowBytes);
  } catch (const std::bad_alloc&) {
    return false;
  }
  resampler->buildWeightTable(&scale, size.width, outputWidth, entries_.get(), taps_.get());
  setInput(getInput(0));
  // An input that has already delivered rows has fewer left than its height.
  rowsTotal_ = std::max(0, std::min(size.height, getInput(0)->getRowsRemaining()));
  valid_ = true;
  return true;
}

void XResamplerFilter::getNextRow(DataBuffer& out) {
  if (!valid_ || rowsRead_ >= rowsTotal_) return;
  if (out.getSize() < getRowBytes()) out.resize(getRowBytes());
  xInput_->getNextRow(inputRow_);
  ++rowsRead_;
  resampleRow(inputRow_.getData(), out.getData());
}

int XResamplerFilter::getRowsRemaining() const { return valid_ ? rowsTotal_ - rowsRead_ : 0; }

bool XResamplerFilter::isValid() const { return valid_ && ImageFilter::isValid(); }

BitonalXResampler::BitonalXResampler(RowProviderInterface* input, int outputWidth, int kernel) {
  const BitonalModel bitonal;
  const DataModel* model = connect(input, &bitonal);
  const bool usable = model && model->getDataModelType() == DataModelTypeBitonal &&
                      model->getDataType() == DataType1Bit;
  RgbGrayModel output;
  const auto* levels = dynamic_cast<const RgbGrayModel*>(model);
  // A bitonal model whose level 0 is transparent passes this on to level 0 of the gray output.
  if (usable && levels && levels->getAlpha(0) == 0) output.setAlpha(0, 0);
  if (!setup(outputWidth, kernel, kEightBitEpsilon, output, usable)) return;
  span_ = allocate<std::int32_t>(2LL * outputWidth);
  // Scaling the weights by 255 once lets resampleRow add up the weights of the set bits and get a
  // gray level directly: 0.25, 0.5 and 0.25 with bits 0, 1 and 1 give 127.5 + 63.75 = 191.25,
  // stored as 191. low and high note the outermost taps for the run test there.
  for (int i = 0; i < outputWidth_; ++i) {
    ResampleEntry& entry = entries_[i];
    std::int32_t low = std::numeric_limits<std::int32_t>::max();
    std::int32_t high = -1;
    for (int k = 0; k < entry.count; ++k) {
      entry.taps[k].weight *= 255.0f;
      low = std::min(low, entry.taps[k].index);
      high = std::max(high, entry.taps[k].index);
    }
    if (span_) {
      span_[2 * i] = low;
      span_[2 * i + 1] = high;
    }
  }
  // Without memory for the spans there is no scanner and the taps are always summed, with the same
  // result.
  if (span_) scanner_.reset(createBitonalScanner(inputWidth_));
}

BitonalXResampler::~BitonalXResampler() = default;

void BitonalXResampler::resampleRow(const std::uint8_t* in, std::uint8_t* out) {
  if (scanner_) scanner_->setRow(in);
  for (int i = 0; i < outputWidth_; ++i) {
    const ResampleEntry& entry = entries_[i];
    if (scanner_ && entry.count > 0) {
      // Taps wholly inside a run of 0 bits sum to nothing.
      int bit = 0;
      // The run that starts at the lowest tap has to reach past the highest one: taps on 8 to 11
      // need a run of at least 4 zero bits from 8.
      const int low = span_[2 * i];
      const int run = scanner_->getRun(low, bit);
      if (run > 0 && bit == 0 && span_[2 * i + 1] < low + run) {
        out[i] = 0;
        continue;
      }
    }
    double sum = 0.0;
    for (int k = 0; k < entry.count; ++k) {
      const int index = entry.taps[k].index;
      // The highest bit of a byte is its first pixel: index 10 is bit 5 of byte 1.
      if (in[index >> 3] >> (7 - (index & 7)) & 1) sum += entry.taps[k].weight;
    }
    out[i] = level(sum);
  }
}

// Pixel values have to match the rows delivered, which are gray levels, so a value still tagged
// bitonal after the base class's conversion is relabelled as gray.
void BitonalXResampler::convertPixelValue(PixelValue& value) {
  ImageFilter::convertPixelValue(value);
  if (value.tag == PixelTypeBitonal) value.tag = PixelTypeGray;
}

GrayXResampler::GrayXResampler(RowProviderInterface* input, int outputWidth, int kernel) {
  // A refused input gives a null model. setup is called all the same, with a fallback model, so
  // that the filter still gets a size and a model.
  const DataModel* model = connectGray(*this, input);
  setup(outputWidth, kernel, kEightBitEpsilon, modelOr(model, RgbGrayModel()),
        isGrayLevels(model));
}

GrayXResampler::~GrayXResampler() = default;

void GrayXResampler::resampleRow(const std::uint8_t* in, std::uint8_t* out) {
  for (int i = 0; i < outputWidth_; ++i) {
    const ResampleTap* taps = entries_[i].taps;
    grayRule(taps, entries_[i].count, [&](int k) { return in + taps[k].index; }, out + i);
  }
}

Data16XResampler::Data16XResampler(RowProviderInterface* input, int outputWidth, int kernel) {
  const DataModel* model = connect(input, nullptr);
  if (isData16(model)) maximum_ = sixteenBitMaximum(*model);
  setup(outputWidth, kernel, kSixteenBitEpsilon,
        modelOr(model, DataModel(SampleFormatUnsigned, DataType16Bit, 16)), isData16(model));
}

Data16XResampler::~Data16XResampler() = default;

void Data16XResampler::resampleRow(const std::uint8_t* in, std::uint8_t* out) {
  for (int i = 0; i < outputWidth_; ++i) {
    const ResampleTap* taps = entries_[i].taps;
    data16Rule(taps, entries_[i].count, [&](int k) { return in + 2 * taps[k].index; }, minimum_,
               maximum_, out + 2 * i);
  }
}

Float32XResampler::Float32XResampler(RowProviderInterface* input, int outputWidth, int kernel,
                                     float noData)
    : noData_(noData) {
  const DataModel* model = connect(input, nullptr);
  setup(outputWidth, kernel, kFloatEpsilon,
        modelOr(model, DataModel(SampleFormatFloat, DataType32Bit, 32)), isFloat32(model));
}

Float32XResampler::~Float32XResampler() = default;

void Float32XResampler::resampleRow(const std::uint8_t* in, std::uint8_t* out) {
  for (int i = 0; i < outputWidth_; ++i) {
    const ResampleTap* taps = entries_[i].taps;
    floatRule(taps, entries_[i].count, [&](int k) { return in + 4 * taps[k].index; }, noData_,
              false, out + 4 * i);
  }
}

RgbXResampler::RgbXResampler(RowProviderInterface* input, int outputWidth, int kernel,
                             bool alphaAware) {
  const RgbModel rgb32;
  const DataModel* model = connect(input, &rgb32);
  const bool usable = model && model->getDataType() == DataType32Bit;
  // Alpha counts only when the model uses all 32 bits; pixels stored in 32 bits with fewer in use
  // take the plain rule.
  alpha_ = usable && alphaAware && model->getBitsPerPixel() == 32;
  setup(outputWidth, kernel, kEightBitEpsilon, modelOr(model, rgb32), usable);
}

RgbXResampler::~RgbXResampler() = default;

void RgbXResampler::resampleRow(const std::uint8_t* in, std::uint8_t* out) {
  for (int i = 0; i < outputWidth_; ++i) {
    const ResampleTap* taps = entries_[i].taps;
    const auto pixel = [&](int k) { return in + 4 * taps[k].index; };
    if (alpha_)
      rgbAlphaRule(taps, entries_[i].count, pixel, out + 4 * i);
    else
      rgbPlainRule(taps, entries_[i].count, pixel, out + 4 * i);
  }
}

// ---------------------------------------------------------------- Y side

YResamplerFilter::~YResamplerFilter() = default;

const DataModel* YResamplerFilter::connect(RowProviderInterface* input,
                                           const DataModel* wanted) {
  return connectInput(*this, input, wanted);
}

// Position 0 is the oldest row and ringSize_ - 1 the newest. With 5 slots and head_ 2, position 4
// is slot (2 + 4) % 5 = 1.
DataBuffer& YResamplerFilter::ringRow(int position) const {
  return ring_[static_cast<std::size_t>((head_ + position) % ringSize_)];
}

bool YResamplerFilter::setup(int outputHeight, int kernel, double epsilon,
                             const DataModel& output, bool usable) {
  Size size{};
  if (getInputCount() == 1) getInput(0)->getSize(size);
  width_ = std::max(size.width, 0);
  inputHeight_ = size.height;
  outputHeight_ = std::max(outputHeight, 0);
  initWithModel(Size{width_, outputHeight_}, output);
  // The kernel is kept, unlike in the X pass, because getNextRow builds the taps row by row.
  kernel_.reset(createResampleKernel(kernel, epsilon));
  if (!usable || !kernel_ || outputHeight < 1 || size.width < 1 || size.height < 1) return false;
  RowProviderInterface& input = *getInput(0);
  inputRowBytes_ = std::max(input.getRowBytes(),
                            rowBytesForDataType(size.width, input.getDataModel()->getDataType()));
  if (inputRowBytes_ < 1 || getRowBytes() < 1) return false;
  scale_ = static_cast<double>(outputHeight) / size.height;
  // A half width of 6 asks for 13 rows, but an input of 8 rows gets a ring of 8. The clamp below
  // works in double, before the conversion to an integer could overflow.
  const double halfWidth = kernel_->halfWidth(scale_, size.height);
  // A ring of more rows than the input has would only repeat its last row.
  const long long ring = std::min<long long>(
      std::clamp(2.0 * halfWidth + 1.0, 1.0, static_cast<double>(kMaxBlock)), size.height);
  ringSize_ = static_cast<int>(std::max(1LL, ring));
  tapCapacity_ = resampleTapCapacity(kernel_->getSupport(), scale_);
  // The ring's rows and their buffer objects stay within the int32 range.
  if (static_cast<long long>(ringSize_) *
          (inputRowBytes_ + static_cast<long long>(sizeof(DataBuffer))) >
      kMaxBlock)
    return false;
  ring_.reset(new (std::nothrow) DataBuffer[static_cast<std::size_t>(ringSize_)]);
  taps_ = allocate<ResampleTap>(tapCapacity_);
  rows_ = allocate<const std::uint8_t*>(tapCapacity_);
  if (!ring_ || !taps_ || !rows_) return false;
  try {
    for (int i = 0; i < ringSize_; ++i) ring_[i].resize(inputRowBytes_);
  } catch (const std::bad_alloc&) {
    ring_.reset();
    return false;
  }
  // The ring starts with the first rows; slots past the input's last row
  // repeat it. The last row read then counts as the ring's last slot.
  head_ = 0;
  // Input rows are read here, during construction, so the chain before this filter must be ready
  // to deliver by then.
  for (int slot = 0; slot < ringSize_; ++slot) {
    if (input.getRowsRemaining() > 0)
      input.getNextRow(ring_[slot]);
    else if (slot > 0)
      ring_[slot].assign(ring_[slot - 1]);
    else
      std::memset(ring_[slot].getData(), 0, static_cast<std::size_t>(inputRowBytes_));
  }
  lastRead_ = ringSize_ - 1;
  valid_ = true;
  return true;
}

// Moves the ring on by one input row; the caller counts it in lastRead_. No row is copied while
// the input lasts, as only head_ moves: with 3 slots holding rows 4, 5 and 6 and head_ 0, head_
// becomes 1 and slot 0 takes row 7, so the order is 5, 6, 7. A ring of one row keeps its content
// when the input has ended.
void YResamplerFilter::readNewest() {
  RowProviderInterface& input = *getInput(0);
  head_ = (head_ + 1) % ringSize_;  // the oldest buffer becomes the newest
  DataBuffer& newest = ringRow(ringSize_ - 1);
  if (input.getRowsRemaining() > 0)
    input.getNextRow(newest);
  else if (ringSize_ > 1)
    newest.assign(ringRow(ringSize_ - 2));
}

void YResamplerFilter::getNextRow(DataBuffer& out) {
  if (!valid_ || delivered_ >= outputHeight_) return;
  const int rowBytes = getRowBytes();
  if (out.getSize() < rowBytes) out.resize(rowBytes);
  const int r = delivered_++;
  tapCount_ = kernel_->buildTaps(scale_, inputHeight_, r, tapCapacity_, taps_.get());
  if (tapCount_ == 0) {
    // Nothing weighs on this row: it is 0, and no input row is read for it.
    std::memset(out.getData(), 0, static_cast<std::size_t>(rowBytes));
    return;
  }
  // The taps are not taken to be in order of index, so both ends are searched for.
  int smallest = taps_[0].index;
  int largest = taps_[0].index;
  for (int k = 1; k < tapCount_; ++k) {
    smallest = std::min(smallest, static_cast<int>(taps_[k].index));
    largest = std::max(largest, static_cast<int>(taps_[k].index));
  }
  // Strong shrinking can leave a gap between the rows read and the first one needed. With
  // lastRead_ 6 and smallest 10, rows 7 to 9 are skipped and lastRead_ becomes 9, so the loop
  // below starts with row 10. Inputs that are not X resamplers have such rows read through the
  // ring instead.
  if (lastRead_ < smallest - 1) {
    if (auto* horizontal = dynamic_cast<XResampler*>(getInput(0))) {
      for (int row = lastRead_ + 1; row < smallest; ++row) horizontal->skipInputRow();
      lastRead_ = smallest - 1;
    }
  }
  while (lastRead_ < largest) {
    readNewest();
    ++lastRead_;
  }
  for (int k = 0; k < tapCount_; ++k) {
    // With 5 slots and lastRead_ 9, after reading in sequence, the ring holds rows 5 to 9, and
    // index 7 gives 7 + 5 - 9 - 1 = 2, the third oldest. The clamp sends an index outside the ring
    // to its nearest end.
    const int position =
        std::clamp(taps_[k].index + ringSize_ - lastRead_ - 1, 0, ringSize_ - 1);
    // These pointers lead into ring buffers that later reads overwrite, so all reading for this
    // output row is done before this loop.
    rows_[k] = ringRow(position).getData();
  }
  combineRows(taps_.get(), rows_.get(), tapCount_, out.getData());
}

int YResamplerFilter::getRowsRemaining() const {
  return valid_ ? outputHeight_ - delivered_ : 0;
}

bool YResamplerFilter::isValid() const { return valid_ && ImageFilter::isValid(); }

GrayYResampler::GrayYResampler(RowProviderInterface* input, int outputHeight, int kernel) {
  const DataModel* model = connectGray(*this, input);
  setup(outputHeight, kernel, kEightBitEpsilon, modelOr(model, RgbGrayModel()),
        isGrayLevels(model));
}

GrayYResampler::~GrayYResampler() = default;

void GrayYResampler::combineRows(const ResampleTap* taps, const std::uint8_t* const* rows,
                                 int count, std::uint8_t* out) {
  // The taps are the same for the whole output row; only the column offset x changes.
  for (int x = 0; x < width_; ++x)
    grayRule(taps, count, [&](int k) { return rows[k] + x; }, out + x);
}

Data16YResampler::Data16YResampler(RowProviderInterface* input, int outputHeight, int kernel) {
  const DataModel* model = connect(input, nullptr);
  if (isData16(model)) maximum_ = sixteenBitMaximum(*model);
  setup(outputHeight, kernel, kSixteenBitEpsilon,
        modelOr(model, DataModel(SampleFormatUnsigned, DataType16Bit, 16)), isData16(model));
}

Data16YResampler::~Data16YResampler() = default;

void Data16YResampler::combineRows(const ResampleTap* taps, const std::uint8_t* const* rows,
                                   int count, std::uint8_t* out) {
  for (int x = 0; x < width_; ++x)
    data16Rule(taps, count, [&](int k) { return rows[k] + 2 * x; }, minimum_, maximum_,
               out + 2 * x);
}

Float32YResampler::Float32YResampler(RowProviderInterface* input, int outputHeight, int kernel,
                                     float noData)
    : noData_(noData) {
  const DataModel* model = connect(input, nullptr);
  setup(outputHeight, kernel, kFloatEpsilon,
        modelOr(model, DataModel(SampleFormatFloat, DataType32Bit, 32)), isFloat32(model));
}

Float32YResampler::~Float32YResampler() = default;

void Float32YResampler::combineRows(const ResampleTap* taps, const std::uint8_t* const* rows,
                                    int count, std::uint8_t* out) {
  // A horizontal pass before this one may have delivered noData_ as a result, so missing samples
  // are judged again here, by the vertical weights.
  for (int x = 0; x < width_; ++x)
    floatRule(taps, count, [&](int k) { return rows[k] + 4 * x; }, noData_, true, out + 4 * x);
}

RgbYResampler::RgbYResampler(RowProviderInterface* input, int outputHeight, int kernel,
                             bool alphaAware) {
  const RgbModel rgb32;
  const DataModel* model = connect(input, &rgb32);
  const bool usable = model && model->getDataType() == DataType32Bit;
  alpha_ = usable && alphaAware && model->getBitsPerPixel() == 32;
  setup(outputHeight, kernel, kEightBitEpsilon, modelOr(model, rgb32), usable);
}

RgbYResampler::~RgbYResampler() = default;

void RgbYResampler::combineRows(const ResampleTap* taps, const std::uint8_t* const* rows,
                                int count, std::uint8_t* out) {
  for (int x = 0; x < width_; ++x) {
    // Transparency is judged for each column on its own, so neighbouring output pixels can take
    // different branches of the alpha rule.
    const auto pixel = [&](int k) { return rows[k] + 4 * x; };
    if (alpha_)
      rgbAlphaRule(taps, count, pixel, out + 4 * x);
    else
      rgbPlainRule(taps, count, pixel, out + 4 * x);
  }
}

}  // namespace Oxel
