#pragma once

// File helpers of the bitonal codec tests: whole-file reads and writes, and
// binary PBM references (rows of packed bits, 1 black).

#include <cstdint>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace RasterTest {

using Bytes = std::vector<std::uint8_t>;

inline Bytes readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeFile(const std::string& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

struct Pbm {
  int width = 0, height = 0;
  std::vector<Bytes> rows;
};

// A "P4" file without comments.
inline Pbm readPbm(const std::string& path) {
  const Bytes bytes = readFile(path);
  Pbm p;
  std::istringstream in(std::string(bytes.begin(), bytes.begin() + std::min<std::size_t>(bytes.size(), 32)));
  std::string magic;
  in >> magic >> p.width >> p.height;
  const std::size_t stride = static_cast<std::size_t>((p.width + 7) / 8);
  const std::size_t start = bytes.size() - stride * static_cast<std::size_t>(p.height);
  for (int y = 0; y < p.height; ++y)
    p.rows.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(start + y * stride),
                        bytes.begin() + static_cast<std::ptrdiff_t>(start + (y + 1) * stride));
  return p;
}

}  // namespace RasterTest
