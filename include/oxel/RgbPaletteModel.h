#pragma once

#include "oxel/Export.h"
#include "oxel/PixelTypes.h"
#include "oxel/RgbModel.h"

namespace Oxel {

// 8-bit indices into a table of up to 256 colours. Every entry the palette
// was not given is opaque black.
class OXEL_API RgbPaletteModel : public RgbModel {
 public:
  // All entries opaque black; bits per pixel 8, or 2 when the count is below 2.
  explicit RgbPaletteModel(int count);
  // min(count, 256) entries copied, bits per pixel 8; a count of 0 or 1 gives
  // the first given entry and opaque mid-gray, bits per pixel 2.
  RgbPaletteModel(int count, const RgbaColor* entries);
  // Bits per pixel as given; the count is limited to min(256, 2^bitsPerPixel).
  RgbPaletteModel(int bitsPerPixel, int count, const RgbaColor* entries);
  ~RgbPaletteModel() override;

  PixelType getPixelType() const override;
  DataModel* clone() const override;
  // Also a palette model with the same bits per pixel, count and entry colours
  // (alpha not compared).
  bool operator==(const DataModel& other) const override;

  virtual int getEntryCount() const;
  // Bounded by min(256, 2^bitsPerPixel); the count does not change.
  virtual void setEntries(int first, int count, const RgbaColor* entries);
  // Bounded by the entry count.
  virtual void getEntries(int first, int count, RgbaColor* out) const;

  // Index of the entry nearest in RGB; ties keep the lower index.
  int findNearestEntry(RgbaColor color) const;
  void setTransparentEntry(int index);
  // Indexes outside 0..255 are ignored (get answers 0).
  int getEntryAlpha(int index) const;
  void setEntryAlpha(int index, int alpha);

  // The highest entry count the bits per pixel allow: min(256, 2^bits), bits clamped to 1..8.
  int getEntryLimit() const;
  // All 256 entries (those past the count opaque black unless set).
  const RgbaColor* getEntryTable() const { return entries_; }

  bool canConvertTo(const ColorModelInterface* target) const override;
  RowProviderInterface* createConverterTo(const ColorModelInterface* target,
                                          RowProviderInterface* input) const override;
  bool canConvertFrom(const ColorModelInterface* source) const override;
  RowProviderInterface* createConverterFrom(const ColorModelInterface* source,
                                            RowProviderInterface* input) const override;

 private:
  void fill(int count, const RgbaColor* entries, int limit);

  RgbaColor entries_[256];
  int entryCount_ = 2;
};

}  // namespace Oxel
