/*
 * Turns a filter kernel and a scale into lists of weighted input samples. buildWeightTable gives
 * each output position a slot of resampleTapCapacity taps and has buildTaps fill it. buildTaps
 * takes its reach from halfWidth and each weight from the subclass's evaluate, and folds positions
 * outside the input back in. A resampler holds no state but its epsilon, so calls may come in any
 * order.
 */
#include "transforms/Resampler.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Oxel {

namespace {

constexpr double kPi = 3.141592653589793;

// Dividing at 0 would give NaN, and Lanczos asks for that point whenever an output is centred on a
// sample.
double sinc(double u) { return u == 0.0 ? 1.0 : std::sin(kPi * u) / (kPi * u); }

// trunc toward zero, saturated into the int range.
int truncToInt(double v) {
  // The negated comparison also catches NaN, which would otherwise reach a cast that is undefined
  // for values outside int.
  if (!(v > static_cast<double>(std::numeric_limits<int>::min())))
    return std::numeric_limits<int>::min();
  if (!(v < static_cast<double>(std::numeric_limits<int>::max())))
    return std::numeric_limits<int>::max();
  return static_cast<int>(v);
}

}  // namespace

Resampler::~Resampler() = default;

double Resampler::getEpsilon() const { return epsilon_; }

double Resampler::halfWidth(double scale, int inputCount) const {
  // When enlarging, this cap keeps mirroring at the near end inside the input: with 2 samples and
  // Lanczos3, a is 2, so position 0 starts at j = -1, which reads sample 1.
  double a = std::min(getSupport(), static_cast<double>(inputCount));
  if (scale < 1.0) a /= scale;
  return a;
}

int Resampler::buildTaps(double scale, int inputCount, int position, int capacity,
                         ResampleTap* taps) const {
  if (inputCount < 1 || capacity < 1 || !(scale > 0.0)) return 0;
  const double a = halfWidth(scale, inputCount);
  const double c = position / scale;
  const bool shrinking = scale < 1.0;
  // The bounds can saturate at the int limits, so the loop and the mirroring run in 64 bits to
  // keep ++j and 2 * n from overflowing.
  const long long first = truncToInt(c - a + 1.0);
  const long long last = truncToInt(c + a);
  const long long n = inputCount;
  int count = 0;
  for (long long j = first; j <= last && count < capacity; ++j) {
    float weight = 0.0f;
    if (shrinking) {
      // Triangle, scale 0.5, position 3: c = 6 and a = 2, so j runs from 5 to 8 with weights 0.25,
      // 0.5, 0.25 and 0. Multiplying by the scale offsets the greater number of samples under the
      // widened kernel, keeping the sum near 1.
      const double w = evaluate((c - static_cast<double>(j)) * scale) * scale;
      if (!(std::fabs(w) > epsilon_)) continue;
      weight = static_cast<float>(w);
    } else {
      weight = static_cast<float>(evaluate(c - static_cast<double>(j)));
      if (!(std::fabs(static_cast<double>(weight)) > epsilon_)) continue;
    }
    long long index = j < 0 ? -j : (j >= n ? 2 * n - j - 1 : j);
    // Only a resampler built on an input shorter than its reach mirrors
    // beyond the far end; such positions read the nearer end.
    index = std::clamp(index, 0LL, n - 1);
    taps[count].weight = weight;
    taps[count].index = static_cast<std::int32_t>(index);
    ++count;
  }
  return count;
}

void Resampler::buildWeightTable(const double* scale, int inputCount, int outputCount,
                                 ResampleEntry* entries, ResampleTap* taps) const {
  // The stride uses the full support, so a slot may end in unused taps. The caller's array needs
  // outputCount * capacity elements and must outlive the entries, which point into it.
  const int capacity = resampleTapCapacity(getSupport(), *scale);
  for (int i = 0; i < outputCount; ++i) {
    ResampleTap* first = taps + static_cast<std::size_t>(i) * static_cast<std::size_t>(capacity);
    entries[i].taps = first;
    entries[i].count = buildTaps(*scale, inputCount, i, capacity, first);
  }
}

double TriangleResampler::getSupport() const { return 1.0; }
double TriangleResampler::evaluate(double x) const {
  const double t = std::fabs(x);
  return t < 1.0 ? 1.0 - t : 0.0;
}

double CubicResampler::getSupport() const { return 1.0; }
double CubicResampler::evaluate(double x) const {
  const double t = std::fabs(x);
  return t < 1.0 ? 2.0 * t * t * t - 3.0 * t * t + 1.0 : 0.0;
}

double BellResampler::getSupport() const { return 1.5; }
double BellResampler::evaluate(double x) const {
  const double t = std::fabs(x);
  if (t < 0.5) return 0.75 - t * t;
  if (t < 1.5) return 0.5 * (t - 1.5) * (t - 1.5);
  return 0.0;
}

double BSplineResampler::getSupport() const { return 2.0; }
// The weight at 0 is only 2/3, so even at scale 1 a sample is blended with 1/6 of each neighbour.
double BSplineResampler::evaluate(double x) const {
  const double t = std::fabs(x);
  if (t < 1.0) return 0.5 * t * t * t - t * t + 2.0 / 3.0;
  if (t < 2.0) return (2.0 - t) * (2.0 - t) * (2.0 - t) / 6.0;
  return 0.0;
}

double Lanczos3Resampler::getSupport() const { return 3.0; }
double Lanczos3Resampler::evaluate(double x) const {
  const double t = std::fabs(x);
  return t < 3.0 ? sinc(t) * sinc(t / 3.0) : 0.0;
}

double MitchellResampler::getSupport() const { return 2.0; }
// Weights turn negative between 1 and 2, about -0.035 at 1.5, so a weighted sum can leave the
// range of its input samples.
double MitchellResampler::evaluate(double x) const {
  const double t = std::fabs(x);
  if (t < 1.0) return (7.0 * t * t * t - 12.0 * t * t + 16.0 / 3.0) / 6.0;
  if (t < 2.0) return (-(7.0 / 3.0) * t * t * t + 12.0 * t * t - 20.0 * t + 32.0 / 3.0) / 6.0;
  return 0.0;
}

Resampler* createResampleKernel(int kernel, double epsilon) {
  switch (kernel) {
    case ResampleKernelTriangle: return new TriangleResampler(epsilon);
    case ResampleKernelCubic: return new CubicResampler(epsilon);
    case ResampleKernelBell: return new BellResampler(epsilon);
    case ResampleKernelBSpline: return new BSplineResampler(epsilon);
    case ResampleKernelLanczos3: return new Lanczos3Resampler(epsilon);
    case ResampleKernelMitchell: return new MitchellResampler(epsilon);
    default: return nullptr;
  }
}

double resampleSupport(int kernel) {
  switch (kernel) {
    case ResampleKernelTriangle:
    case ResampleKernelCubic: return 1.0;
    case ResampleKernelBell: return 1.5;
    case ResampleKernelBSpline:
    case ResampleKernelMitchell: return 2.0;
    default: return 3.0;
  }
}

int resampleTapCapacity(double support, double scale) {
  // Support 3 at scale 0.25 gives trunc(24 + 1) = 25 taps; support 1.5 when enlarging gives 2 * 1
  // + 1 = 3.
  if (scale < 1.0) return truncToInt(2.0 * support / scale + 1.0);
  return 2 * truncToInt(support) + 1;
}

int resampleTapCount(int inputCount, int outputCount, ResampleKernel kernel) {
  const double r = static_cast<double>(outputCount) / static_cast<double>(inputCount);
  return resampleTapCapacity(resampleSupport(kernel), r);
}

}  // namespace Oxel
