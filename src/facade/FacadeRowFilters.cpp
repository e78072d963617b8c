/*
 * Implements row filters that share one pattern on top of ModelConverter. A constructor connects
 * the input, checks that its model suits the filter and passes the output model and that verdict
 * to finish. Each convertRow then pulls one input row into the caller's buffer and, where the
 * filter alters pixels, edits it in place, so no second row buffer is needed. In 32-bit pixels
 * byte 0 is red, byte 2 blue and byte 3 alpha, until a filter swaps red and blue.
 */
#include "facade/FacadeRowFilters.h"

#include <algorithm>

#include "oxel/ColorModels.h"

using namespace Oxel;

namespace {

bool is32Bit(const DataModel* model) { return model && model->getDataType() == DataType32Bit; }

// The connected model, or a stand-in to initialise a refused filter with.
const DataModel& modelOr(const DataModel* model, const DataModel& standIn) {
  // The result may refer to a temporary made in the call, which lives until the end of that full
  // expression. Pass it straight on to finish and do not store it.
  return model ? *model : standIn;
}

void swapRedBlue(std::uint8_t* row, int width) {
  for (int x = 0; x < width; ++x) std::swap(row[4 * x], row[4 * x + 2]);
}

}  // namespace

DataPipe::DataPipe(RowProviderInterface* input) {
  const RgbModel rgb32;
  const DataModel* model = connect(input, &rgb32);
  // Decided on the model connect returns, so input that is not RGB there passes with its bytes in
  // place.
  swap_ = model && model->getDataModelType() == DataModelTypeRgb;
  finish(modelOr(model, rgb32), is32Bit(model), false);
}

DataPipe::~DataPipe() = default;

void DataPipe::convertRow(DataBuffer& out) {
  source().getNextRow(out);
  if (swap_) swapRedBlue(out.getData(), width_);
}

ConvertRgbaToBgra::ConvertRgbaToBgra(RowProviderInterface* input) {
  const DataModel* model = connect(input, nullptr);
  finish(modelOr(model, RgbModel()), is32Bit(model), false);
}

ConvertRgbaToBgra::~ConvertRgbaToBgra() = default;

void ConvertRgbaToBgra::convertRow(DataBuffer& out) {
  source().getNextRow(out);
  swapRedBlue(out.getData(), width_);
}

TestForRgbaTransparency::TestForRgbaTransparency(RowProviderInterface* input) {
  const DataModel* model = connect(input, nullptr);
  finish(modelOr(model, RgbModel()), is32Bit(model), false);
}

TestForRgbaTransparency::~TestForRgbaTransparency() = default;

void TestForRgbaTransparency::getNextRow(DataBuffer& out) {
  // After a hit the caller's buffer is left untouched and the input is not read again.
  if (!found_) ModelConverter::getNextRow(out);
}

int TestForRgbaTransparency::getRowsRemaining() const {
  return found_ ? 0 : ModelConverter::getRowsRemaining();
}

void TestForRgbaTransparency::convertRow(DataBuffer& out) {
  source().getNextRow(out);
  const std::uint8_t* row = out.getData();
  // The scan stops at the first clear pixel, and found_ stays set from then on.
  for (int x = 0; x < width_ && !found_; ++x) found_ = row[4 * x + 3] == 0;
}

MapTransparentToBackground::MapTransparentToBackground(RowProviderInterface* input,
                                                       std::uint32_t color)
    : color_(color) {
  const DataModel* model = connect(input, nullptr);
  finish(modelOr(model, RgbModel()), is32Bit(model), false);
}

MapTransparentToBackground::~MapTransparentToBackground() = default;

void MapTransparentToBackground::convertRow(DataBuffer& out) {
  source().getNextRow(out);
  std::uint8_t* row = out.getData();
  for (int x = 0; x < width_; ++x) {
    std::uint8_t* pixel = row + 4 * x;
    if (pixel[3] != 0) continue;
    // The colour word is written low byte first: 0x00C08040 becomes the bytes 0x40, 0x80, 0xC0,
    // 0x00. Its top byte replaces the alpha, so the pixel turns opaque only if the word says so.
    for (int i = 0; i < 4; ++i) pixel[i] = static_cast<std::uint8_t>(color_ >> (8 * i));
  }
}

InvertGray::InvertGray(RowProviderInterface* input) {
  const DataModel* model = connect(input, nullptr);
  if (model && model->getDataModelType() == DataModelTypeGray &&
      model->getDataType() == DataType8Bit)
    kind_ = DataModelTypeGray;
  else if (model && model->getDataModelType() == DataModelTypeRgb && is32Bit(model))
    kind_ = DataModelTypeRgb;
  // Any connected model is accepted. One that set neither kind above leaves kind_ at its default,
  // and convertRow then changes nothing.
  finish(modelOr(model, RgbGrayModel()), model != nullptr, false);
}

InvertGray::~InvertGray() = default;

void InvertGray::convertRow(DataBuffer& out) {
  source().getNextRow(out);
  std::uint8_t* row = out.getData();
  if (kind_ == DataModelTypeGray) {
    for (int x = 0; x < width_; ++x) row[x] = static_cast<std::uint8_t>(255 - row[x]);
  } else if (kind_ == DataModelTypeRgb) {
    // The inner loop stops before byte 3: the pixel 10, 20, 30, 200 becomes 245, 235, 225, 200.
    for (int x = 0; x < width_; ++x)
      for (int i = 0; i < 3; ++i) row[4 * x + i] = static_cast<std::uint8_t>(255 - row[4 * x + i]);
  }
}

Invert::Invert(RowProviderInterface* input) {
  const DataModel* model = connect(input, nullptr);
  finish(modelOr(model, BitonalModel()), model != nullptr, false);
}

Invert::~Invert() = default;

void Invert::convertRow(DataBuffer& out) {
  source().getNextRow(out);
  std::uint8_t* row = out.getData();
  // Rounded up to whole bytes, so a width of 10 covers 2 bytes and the 6 unused bits are flipped
  // too. The sum is widened because width_ + 7 could overflow an int.
  const int bytes = static_cast<int>((static_cast<long long>(width_) + 7) / 8);
  for (int i = 0; i < bytes; ++i) row[i] = static_cast<std::uint8_t>(~row[i]);
}

ApplyBitonalColorsToRgb::ApplyBitonalColorsToRgb(RowProviderInterface* input,
                                                 const RgbaColor& color0, const RgbaColor& color1,
                                                 bool keepAlpha)
    : keepAlpha_(keepAlpha) {
  // Each channel moves from color0 towards color1 in steps of 1/256: red 200 to 100 gives 150 at i
  // = 128. Since i ends at 255, the last entry can fall just short of color1, as with 0 to 255,
  // which ends at 254. Alpha comes from color0 throughout.
  for (int i = 0; i < 256; ++i) {
    const int red = color0.red() + i * (color1.red() - color0.red()) / 256;
    const int green = color0.green() + i * (color1.green() - color0.green()) / 256;
    const int blue = color0.blue() + i * (color1.blue() - color0.blue()) / 256;
    ramp_[i] = RgbaColor(red, green, blue, color0.alpha()).value;
  }
  // Stretches the contrast before the ramp is used: levels under 10 become 0, level 100 becomes
  // 119, and from 215 on the result is 255. The min is needed because 215 to 223 would give 256 or
  // more, which does not fit a byte.
  for (int i = 0; i < 256; ++i) {
    if (i < 10)
      levels_[i] = 0;
    else if (i <= 223)
      levels_[i] = static_cast<std::uint8_t>(std::min(255, i * 256 / 215));
    else
      levels_[i] = 255;
  }
  const DataModel* model = connect(input, nullptr);
  finish(RgbModel(keepAlpha ? 32 : 24), is32Bit(model), false);
}

ApplyBitonalColorsToRgb::~ApplyBitonalColorsToRgb() = default;

void ApplyBitonalColorsToRgb::convertRow(DataBuffer& out) {
  source().getNextRow(out);
  std::uint8_t* row = out.getData();
  for (int x = 0; x < width_; ++x) {
    std::uint8_t* pixel = row + 4 * x;
    // Two lookups: the red byte is first stretched by levels_, then picks its colour from ramp_.
    // Green and blue are not read, as a bitonal image raised to RGB has them equal to red.
    std::uint32_t color = ramp_[levels_[pixel[0]]];
    // Swaps the ramp's alpha for the pixel's own, which must be read before the loop below
    // overwrites it.
    if (keepAlpha_) color = (color & 0x00FFFFFFu) | static_cast<std::uint32_t>(pixel[3]) << 24;
    for (int i = 0; i < 4; ++i) pixel[i] = static_cast<std::uint8_t>(color >> (8 * i));
  }
}

SetPalette::SetPalette(RowProviderInterface* input, const RgbPaletteModel& palette) {
  const DataModel* model = connect(input, nullptr);
  // Equal data types mean the stored indices keep their width, so the rows can pass as they are
  // and only the reported model changes.
  finish(palette, model && model->getDataType() == palette.getDataType(), false);
}

SetPalette::~SetPalette() = default;

void SetPalette::convertRow(DataBuffer& out) { source().getNextRow(out); }
