#pragma once

#include <cstdint>

// The filter kernels of the resamplers. Other values make a resampler invalid.
enum ResampleKernel : int {
  ResampleKernelNone = 0,  // nearest neighbour, served by the nearest-neighbour scaler
  ResampleKernelTriangle = 1,
  ResampleKernelCubic = 2,
  ResampleKernelBell = 3,
  ResampleKernelBSpline = 4,
  ResampleKernelLanczos3 = 5,
  ResampleKernelMitchell = 6,
};

namespace Oxel {

// One input sample of an output position.
struct ResampleTap {
  float weight;
  std::int32_t index;
};

// The taps of one output position: count taps from taps on.
struct ResampleEntry {
  ResampleTap* taps;
  std::int32_t count;
};

// A filter kernel and the rule that turns it and a scale into taps.
//
// Output position i is centred on input position i / scale (no half-pixel
// shift). Its taps are the positions j from trunc(c - a + 1) to trunc(c + a)
// (truncation toward zero), with a = min(support, input count), divided by
// the scale when shrinking, where the argument and the weight are scaled
// too. A tap is kept only when |weight| is above epsilon (when enlarging,
// after rounding to float). Positions outside the input are mirrored
// (-1 reads 1, n reads n - 1). Weights are not normalised.
class Resampler {
 public:
  explicit Resampler(double epsilon) : epsilon_(epsilon) {}
  Resampler(const Resampler&) = delete;
  Resampler& operator=(const Resampler&) = delete;
  virtual ~Resampler();

  // Half-width of the kernel.
  virtual double getSupport() const = 0;
  virtual double evaluate(double x) const = 0;
  // Fills entries 0 .. outputCount - 1 and their taps, capacity taps per
  // entry (tapCapacity) laid out back to back in output order.
  virtual void buildWeightTable(const double* scale, int inputCount, int outputCount,
                                ResampleEntry* entries, ResampleTap* taps) const;
  virtual double getEpsilon() const;

  // The taps of one output position, at most capacity of them, in ascending
  // order of the unmirrored input position; answers their count.
  int buildTaps(double scale, int inputCount, int position, int capacity,
                ResampleTap* taps) const;
  // a of the tap rule: min(support, input count), divided by the scale when shrinking.
  double halfWidth(double scale, int inputCount) const;

 private:
  double epsilon_;
};

class TriangleResampler final : public Resampler {
 public:
  using Resampler::Resampler;
  double getSupport() const override;
  double evaluate(double x) const override;
};

// 2t^3 - 3t^2 + 1.
class CubicResampler final : public Resampler {
 public:
  using Resampler::Resampler;
  double getSupport() const override;
  double evaluate(double x) const override;
};

// The quadratic B-spline.
class BellResampler final : public Resampler {
 public:
  using Resampler::Resampler;
  double getSupport() const override;
  double evaluate(double x) const override;
};

// The cubic B-spline.
class BSplineResampler final : public Resampler {
 public:
  using Resampler::Resampler;
  double getSupport() const override;
  double evaluate(double x) const override;
};

class Lanczos3Resampler final : public Resampler {
 public:
  using Resampler::Resampler;
  double getSupport() const override;
  double evaluate(double x) const override;
};

// Mitchell-Netravali with B = C = 1/3.
class MitchellResampler final : public Resampler {
 public:
  using Resampler::Resampler;
  double getSupport() const override;
  double evaluate(double x) const override;
};

// The kernel of a code 1 to 6 with the epsilon; null for any other code.
Resampler* createResampleKernel(int kernel, double epsilon);

// Support of a kernel code: 1.0 for 1 and 2, 1.5 for 3, 2.0 for 4 and 6,
// 3.0 for 5 and any other value.
double resampleSupport(int kernel);

// Taps one output sample can have at this scale (output / input):
// trunc(2 * support / scale + 1) when shrinking, else 2 * trunc(support) + 1.
// Saturates at the int32 maximum.
int resampleTapCapacity(double support, double scale);

// The taps one output sample needs for this change of size.
int resampleTapCount(int inputCount, int outputCount, ResampleKernel kernel);

}  // namespace Oxel
