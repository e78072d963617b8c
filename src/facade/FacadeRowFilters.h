#pragma once

#include <cstdint>

#include "core/converters/ModelConverter.h"
#include "oxel/PixelTypes.h"

namespace Oxel {
class RgbPaletteModel;
}

// Row filters that adapt pixel rows for the host: byte-order swaps,
// transparency detection and mapping, inversions, colouring of bitonal
// images and replacement of a palette. Each owns its single input from
// construction on, pulls one input row into the caller's buffer per row,
// changes it in place and counts its rows down from the input's height.
// Unless said otherwise the output model and size are the input's.
//
// The filters that treat every pixel as a 32-bit word (ConvertRgbaToBgra,
// TestForRgbaTransparency, MapTransparentToBackground,
// ApplyBitonalColorsToRgb) are not valid, and deliver nothing, unless their
// input has 32-bit pixels.

// The input converted to 32-bit RGB, red and blue exchanged when the
// connected input is RGB (RGBA to BGRA).
class DataPipe : public Oxel::ModelConverter {
 public:
  explicit DataPipe(Oxel::RowProviderInterface* input);
  ~DataPipe() override;
  void translatePixelValue(PixelValue&) override {}

 private:
  void convertRow(Oxel::DataBuffer& out) override;
  bool swap_ = false;
};

// Bytes 0 and 2 of every 32-bit pixel exchanged, whatever the model.
class ConvertRgbaToBgra : public Oxel::ModelConverter {
 public:
  explicit ConvertRgbaToBgra(Oxel::RowProviderInterface* input);
  ~ConvertRgbaToBgra() override;
  void translatePixelValue(PixelValue&) override {}

 private:
  void convertRow(Oxel::DataBuffer& out) override;
};

// Looks for a pixel of alpha 0. Once one is found the filter reads nothing
// more and answers no remaining rows.
class TestForRgbaTransparency : public Oxel::ModelConverter {
 public:
  explicit TestForRgbaTransparency(Oxel::RowProviderInterface* input);
  ~TestForRgbaTransparency() override;

  void getNextRow(Oxel::DataBuffer& out) override;
  int getRowsRemaining() const override;
  void translatePixelValue(PixelValue&) override {}

  bool found() const { return found_; }

 private:
  void convertRow(Oxel::DataBuffer& out) override;
  bool found_ = false;
};

// Every 32-bit pixel of alpha 0 replaced by the colour word.
class MapTransparentToBackground : public Oxel::ModelConverter {
 public:
  MapTransparentToBackground(Oxel::RowProviderInterface* input, std::uint32_t color);
  ~MapTransparentToBackground() override;
  void translatePixelValue(PixelValue&) override {}

 private:
  void convertRow(Oxel::DataBuffer& out) override;
  std::uint32_t color_;
};

// Gray levels inverted (255 - v); RGB pixels have their three colour bytes
// inverted and their fourth kept; rows of other models pass unchanged.
class InvertGray : public Oxel::ModelConverter {
 public:
  explicit InvertGray(Oxel::RowProviderInterface* input);
  ~InvertGray() override;
  void translatePixelValue(PixelValue&) override {}

 private:
  void convertRow(Oxel::DataBuffer& out) override;
  DataModelType kind_ = DataModelTypePlain;
};

// Every byte of a 1-bit row inverted.
class Invert : public Oxel::ModelConverter {
 public:
  explicit Invert(Oxel::RowProviderInterface* input);
  ~Invert() override;
  void translatePixelValue(PixelValue&) override {}

 private:
  void convertRow(Oxel::DataBuffer& out) override;
};

// Colours a bitonal image that reached 32-bit RGB: the red byte of each
// pixel, as a level, picks a colour of the ramp from colour0 to colour1.
// The output is 32-bit RGB keeping the input's alpha when keepAlpha, else
// 24-bit RGB.
class ApplyBitonalColorsToRgb : public Oxel::ModelConverter {
 public:
  ApplyBitonalColorsToRgb(Oxel::RowProviderInterface* input, const RgbaColor& color0,
                          const RgbaColor& color1, bool keepAlpha);
  ~ApplyBitonalColorsToRgb() override;
  void translatePixelValue(PixelValue&) override {}

  const std::uint32_t* getRamp() const { return ramp_; }
  const std::uint8_t* getLevelTable() const { return levels_; }

 private:
  void convertRow(Oxel::DataBuffer& out) override;
  bool keepAlpha_;
  std::uint32_t ramp_[256] = {};
  std::uint8_t levels_[256] = {};
};

// The input's rows unchanged under another palette. Not valid when the
// input's pixels are not of the palette's data type.
class SetPalette : public Oxel::ModelConverter {
 public:
  SetPalette(Oxel::RowProviderInterface* input, const Oxel::RgbPaletteModel& palette);
  ~SetPalette() override;
  void translatePixelValue(PixelValue&) override {}

 private:
  void convertRow(Oxel::DataBuffer& out) override;
};
