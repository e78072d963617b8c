#pragma once

#include <cstdint>

#include "oxel/DataBuffer.h"
#include "oxel/DataModel.h"
#include "oxel/ImageFilter.h"
#include "oxel/PixelTypes.h"

namespace Oxel {

class RgbGrayModel;
class RgbPaletteModel;

// Common part of the model converters: a one-input filter that delivers as
// many rows as its input has, converting each as it is pulled, and that
// translates pixel values after its input chain has.
//
// A converter owns its input from construction on. When the input cannot be
// connected, or its model is not one the converter reads, the converter
// reports isValid false and delivers no rows.
class ModelConverter : public ImageFilter {
 public:
  ~ModelConverter() override;

  // Reads exactly one input row and converts it into out; with no rows
  // remaining it reads nothing and leaves out unchanged. A buffer smaller
  // than a row is enlarged first.
  void getNextRow(DataBuffer& out) override;
  int getRowsRemaining() const override;
  bool isValid() const override;
  // The input chain's translation, then this converter's.
  void convertPixelValue(PixelValue& value) override;
  // Translates a value from the input's terms into the output's.
  virtual void translatePixelValue(PixelValue& value) = 0;

 protected:
  ModelConverter();

  // Takes ownership of input and adds it, in the wanted model when one is
  // given. Answers the connected input's model, or null (input deleted)
  // when it was refused.
  const DataModel* connect(RowProviderInterface* input, const DataModel* wanted);
  // Connects a 16-bit RGB input, asked for as 5-5-5 BGR, and reads its
  // channel order and layout. False, order and layout untouched, when the
  // connected model is not 16-bit RGB.
  bool connectRgb5b(RowProviderInterface* input, PixelType& order, PackedLayout& layout);
  // Initialises with the input's size and the output model. usable says the
  // connected model is one this converter reads; ownRow sizes inputRow for
  // converters that do not let the input write into the output row.
  void finish(const DataModel& output, bool usable, bool ownRow);

  // Converts one row; called only while rows remain.
  virtual void convertRow(DataBuffer& out) = 0;

  RowProviderInterface& source() const { return *getInput(0); }
  // Pulls the next input row into inputRow.
  const std::uint8_t* readInputRow();

  // Bitonal colours: black with the alpha of value 0, white with the alpha of value 1.
  static void bitonalColors(const RgbGrayModel& model, RgbaColor colors[2]);
  // The gray level of each of the palette's 256 entries into levels, and into
  // gray the alpha of each entry up to the count, in index order, so that a
  // later entry of the same level wins.
  static void paletteGray(const RgbPaletteModel& palette, std::uint8_t levels[256],
                          RgbGrayModel& gray);
  // Level g as an RgbaColor of that gray with the model's alpha of g.
  static RgbaColor grayColor(const RgbGrayModel& model, int level);
  // Replaces the value by a word of the given tag (payload zeroed first).
  static void setPixelValue(PixelValue& value, PixelType tag, std::uint32_t word);
  // Writes 1-bit pixels to bytes: bit 1 for a level of 128 or more; exactly
  // ceil(width / 8) bytes, the unused low bits of the last one 0.
  static void packBits(const std::uint8_t* levels, int width, std::uint8_t* out);

  // Calls write(x, bit) for each pixel of a 1-bit row, the first pixel in the
  // most significant bit: whole bytes first, then the rest from the next byte.
  template <class Write>
  static void unpackBits(const std::uint8_t* in, int width, Write write) {
    const int whole = width & ~7;
    for (int x = 0; x < whole; x += 8) {
      const unsigned byte = in[x >> 3];
      for (int k = 0; k < 8; ++k) write(x + k, byte >> (7 - k) & 1u);
    }
    if (whole < width) {
      const unsigned byte = in[whole >> 3];
      for (int x = whole; x < width; ++x) write(x, byte >> (7 - (x - whole)) & 1u);
    }
  }

  int rowsRemaining_ = 0;
  DataBuffer inputRow_;
  int width_ = 0;

 private:
  int inputRowBytes_ = 0;  // bytes the input writes into out; 0 when it writes into inputRow
  bool usable_ = false;
};

}  // namespace Oxel
