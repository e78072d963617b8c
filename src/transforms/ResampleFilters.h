#pragma once

#include <cstdint>
#include <memory>

#include "oxel/DataBuffer.h"
#include "oxel/ImageFilter.h"
#include "runtime/blit/BitonalScanner.h"
#include "transforms/Resampler.h"

// The separable resampling filters: an X resampler changes the width of
// its input's rows, a Y resampler the number of rows, each computing every
// output sample as the weighted sum of the input samples of its taps
// (transforms/Resampler.h). Sums run in double, in tap order, from the
// float weights.
//
// A resampler is valid when its input was connected in the model it works
// in, its kernel code is 1 to 6, its output side is at least 1 and its
// tables and buffers could be had (sized in 64 bits, each within the int32
// range); one that is not valid delivers no rows.

namespace Oxel {

// The secondary base of every X resampler: lets a Y resampler above skip
// the horizontal work of rows it never uses.
class XResampler {
 public:
  XResampler() = default;
  XResampler(const XResampler&) = delete;
  XResampler& operator=(const XResampler&) = delete;
  virtual ~XResampler();

  // Advances the input one row without resampling it; nothing once every
  // input row has been read.
  virtual void skipInputRow();
  // Stores the input (owned by the filter side) and answers whether it is
  // a row composer, whose rows can be skipped without copying them.
  virtual bool setInput(RowProviderInterface* input);

 protected:
  RowProviderInterface* xInput_ = nullptr;
  bool composerInput_ = false;
  DataBuffer inputRow_;
  int rowsRead_ = 0;
  int rowsTotal_ = 0;
};

// What the X resamplers share: the connection, the tap table and the row loop.
class XResamplerFilter : public ImageFilter, public XResampler {
 public:
  ~XResamplerFilter() override;

  void getNextRow(DataBuffer& out) override;
  int getRowsRemaining() const override;
  bool isValid() const override;

  const ResampleEntry* getEntries() const { return entries_.get(); }

 protected:
  XResamplerFilter() = default;
  // Takes the input: connected as wanted (in its own model when wanted is
  // null); refused, it is deleted. Answers the connected model or null.
  const DataModel* connect(RowProviderInterface* input, const DataModel* wanted);
  // Builds the taps and the input row and initialises the output with the
  // model; usable says the connected input is one the class reads. Answers
  // whether the resampler is valid.
  bool setup(int outputWidth, int kernel, double epsilon, const DataModel& output, bool usable);
  virtual void resampleRow(const std::uint8_t* in, std::uint8_t* out) = 0;

  int outputWidth_ = 0;
  int inputWidth_ = 0;
  std::unique_ptr<ResampleEntry[]> entries_;
  std::unique_ptr<ResampleTap[]> taps_;

 private:
  bool valid_ = false;
};

// 1-bit input resampled into 8-bit gray: a level is 255 times the weight of
// the taps whose bit is 1. Outputs whose taps lie in a run of 0 bits are 0
// without summing. When the input's bit value 0 is transparent, gray level
// 0 is too.
class BitonalXResampler final : public XResamplerFilter {
 public:
  BitonalXResampler(RowProviderInterface* input, int outputWidth, int kernel);
  ~BitonalXResampler() override;
  // After the chain's translation, a bitonal value is re-tagged as gray.
  void convertPixelValue(PixelValue& value) override;

 private:
  void resampleRow(const std::uint8_t* in, std::uint8_t* out) override;
  std::unique_ptr<BitonalScanner> scanner_;
  std::unique_ptr<std::int32_t[]> span_;  // lowest and highest input index of each entry
};

class GrayXResampler final : public XResamplerFilter {
 public:
  GrayXResampler(RowProviderInterface* input, int outputWidth, int kernel);
  ~GrayXResampler() override;

 private:
  void resampleRow(const std::uint8_t* in, std::uint8_t* out) override;
};

// Unsigned 16-bit samples, results clamped to 0 .. 2^bits - 1.
class Data16XResampler final : public XResamplerFilter {
 public:
  Data16XResampler(RowProviderInterface* input, int outputWidth, int kernel);
  ~Data16XResampler() override;

 private:
  void resampleRow(const std::uint8_t* in, std::uint8_t* out) override;
  double minimum_ = 0.0;
  double maximum_ = 65535.0;
};

// 32-bit float samples with a no-data value.
class Float32XResampler final : public XResamplerFilter {
 public:
  Float32XResampler(RowProviderInterface* input, int outputWidth, int kernel, float noData);
  ~Float32XResampler() override;

 private:
  void resampleRow(const std::uint8_t* in, std::uint8_t* out) override;
  float noData_;
};

// 32-bit RGB; with alpha handling (asked for, and the input has 32 bits per
// pixel) transparent pixels lend their weight to opaque neighbours.
class RgbXResampler final : public XResamplerFilter {
 public:
  RgbXResampler(RowProviderInterface* input, int outputWidth, int kernel, bool alphaAware);
  ~RgbXResampler() override;
  bool hasAlphaHandling() const { return alpha_; }

 private:
  void resampleRow(const std::uint8_t* in, std::uint8_t* out) override;
  bool alpha_ = false;
};

// What the Y resamplers share: the ring of input rows, the taps of each
// output row and the row loop.
class YResamplerFilter : public ImageFilter {
 public:
  ~YResamplerFilter() override;

  void getNextRow(DataBuffer& out) override;
  int getRowsRemaining() const override;
  bool isValid() const override;

  int getRingSize() const { return ringSize_; }

 protected:
  YResamplerFilter() = default;
  const DataModel* connect(RowProviderInterface* input, const DataModel* wanted);
  // Makes the kernel and the ring, fills the ring and initialises the output.
  bool setup(int outputHeight, int kernel, double epsilon, const DataModel& output, bool usable);
  // Computes one output row from the tapped rows (rows[k] for taps[k]).
  virtual void combineRows(const ResampleTap* taps, const std::uint8_t* const* rows, int count,
                           std::uint8_t* out) = 0;

  int width_ = 0;

 private:
  // Reads the next input row into slot, or repeats the previous slot's row
  // when the input has none left.
  void readNewest();
  // The buffer of ring position 0 (the oldest row) to R - 1 (the newest).
  DataBuffer& ringRow(int position) const;

  bool valid_ = false;
  int outputHeight_ = 0;
  int delivered_ = 0;
  int inputHeight_ = 0;
  int lastRead_ = -1;
  double scale_ = 1.0;
  std::unique_ptr<Resampler> kernel_;
  int ringSize_ = 0;
  int inputRowBytes_ = 0;
  std::unique_ptr<DataBuffer[]> ring_;
  int head_ = 0;  // the buffer of ring position 0, the oldest row (lastRead - R + 1)
  int tapCapacity_ = 0;
  std::unique_ptr<ResampleTap[]> taps_;
  std::unique_ptr<const std::uint8_t*[]> rows_;
  int tapCount_ = 0;
};

class GrayYResampler final : public YResamplerFilter {
 public:
  GrayYResampler(RowProviderInterface* input, int outputHeight, int kernel);
  ~GrayYResampler() override;

 private:
  void combineRows(const ResampleTap* taps, const std::uint8_t* const* rows, int count,
                   std::uint8_t* out) override;
};

class Data16YResampler final : public YResamplerFilter {
 public:
  Data16YResampler(RowProviderInterface* input, int outputHeight, int kernel);
  ~Data16YResampler() override;

 private:
  void combineRows(const ResampleTap* taps, const std::uint8_t* const* rows, int count,
                   std::uint8_t* out) override;
  double minimum_ = 0.0;
  double maximum_ = 65535.0;
};

class Float32YResampler final : public YResamplerFilter {
 public:
  Float32YResampler(RowProviderInterface* input, int outputHeight, int kernel, float noData);
  ~Float32YResampler() override;

 private:
  void combineRows(const ResampleTap* taps, const std::uint8_t* const* rows, int count,
                   std::uint8_t* out) override;
  float noData_;
};

class RgbYResampler final : public YResamplerFilter {
 public:
  RgbYResampler(RowProviderInterface* input, int outputHeight, int kernel, bool alphaAware);
  ~RgbYResampler() override;
  bool hasAlphaHandling() const { return alpha_; }

 private:
  void combineRows(const ResampleTap* taps, const std::uint8_t* const* rows, int count,
                   std::uint8_t* out) override;
  bool alpha_ = false;
};

}  // namespace Oxel
