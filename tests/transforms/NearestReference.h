#pragma once

#include <cmath>
#include <vector>

namespace NearestReference {

// The input pixel each output column shows: index trunc(i * in / out + 0.5)
// when the output is less than twice the input, otherwise input pixel i
// repeated up to output position trunc(b * (i + 1) + 0.5), b = out / in.
inline std::vector<int> columns(int in, int out) {
  std::vector<int> shown;
  if ((out >> 1) >= in) {
    const double b = static_cast<double>(out) / in;
    for (int i = 0; i < in; ++i) {
      const int end = static_cast<int>(std::trunc(b * (i + 1) + 0.5));
      while (static_cast<int>(shown.size()) < end) shown.push_back(i);
    }
  } else {
    const double ratio = static_cast<double>(in) / out;
    for (int i = 0; i < out; ++i) shown.push_back(static_cast<int>(std::trunc(i * ratio + 0.5)));
  }
  return shown;
}

// The input row each output row shows: floor((r + 0.5) * in / out).
inline std::vector<int> rows(int in, int out) {
  std::vector<int> shown;
  for (int r = 0; r < out; ++r)
    shown.push_back(static_cast<int>(std::floor((r + 0.5) * in / static_cast<double>(out))));
  return shown;
}

}  // namespace NearestReference
