#pragma once

#include <cstdint>
#include <memory>

#include "core/converters/ModelConverter.h"
#include "oxel/DataBuffer.h"
#include "oxel/DataModel.h"
#include "oxel/ImageFilter.h"
#include "oxel/PixelTypes.h"

// Filters that adapt a finished row chain to what a host's buffer needs.
// Each owns its single input from construction on, also when it refuses it.
namespace OxelFilters {

// Raises a poorer model (palette, gray, bitonal) to the target model. The
// input is connected as the target whenever a converter to it exists, and
// the filter then reports the target; otherwise it is connected in its own
// model, which the filter reports instead, so that row buffers always fit
// the rows. Callers compare the reported model with the one they need.
class PromoteDataModel : public Oxel::ImageFilter {
 public:
  PromoteDataModel(Oxel::RowProviderInterface* input, const Oxel::DataModel& target);
  ~PromoteDataModel() override;

  // The input's rows, only when valid; out grows to the input's row bytes.
  void getNextRow(Oxel::DataBuffer& out) override;
  int getRowsRemaining() const override;
  // An input was connected (as the target or in its own model).
  bool isValid() const override;

 private:
  bool valid_ = false;
};

// Maps 8-bit gray levels onto a palette ramp of N entries between two
// colours: levels below low give the fill index (0 at first), levels from
// low to high spread over the ramp, levels above high give entry N - 1.
// Not valid for N outside 1..256, high below low, or an input that cannot
// be had as gray.
class ConvertGrayToPaletted : public Oxel::ModelConverter {
 public:
  // The colours are four bytes each: red, green, blue and a fourth byte.
  ConvertGrayToPaletted(Oxel::RowProviderInterface* input, std::uint8_t low, std::uint8_t high,
                        const std::uint8_t* firstColor, const std::uint8_t* secondColor,
                        int entries);
  ~ConvertGrayToPaletted() override;

  // Levels below low then give fill, and every ramp level that gave fill
  // gives replacement. Values outside 0..N-1 are ignored.
  void setFillIndex(int fill, int replacement);

  void translatePixelValue(PixelValue& value) override;

  // The palette index of each gray level.
  const std::uint8_t* getLevelTable() const { return table_; }

 private:
  void convertRow(Oxel::DataBuffer& out) override;

  int entries_ = 0;
  int low_ = 0;
  int high_ = 0;
  int fill_ = 0;
  int replacement_ = 0;
  std::uint8_t table_[256] = {};
};

// Makes the pixels of chosen RGB key colours fully transparent in 32-bit
// RGB rows: alpha 0 on a key, 255 everywhere else (also with no keys).
class RgbaTransparency : public Oxel::ModelConverter {
 public:
  // Each key is an RgbaColor word whose top byte is ignored; a negative
  // count or null keys give no keys.
  RgbaTransparency(Oxel::RowProviderInterface* input, int keyCount, const std::uint32_t* keys);
  ~RgbaTransparency() override;

  void translatePixelValue(PixelValue&) override {}

 private:
  void convertRow(Oxel::DataBuffer& out) override;

  int keyCount_ = 0;
  std::unique_ptr<std::uint32_t[]> keys_;
};

}  // namespace OxelFilters
