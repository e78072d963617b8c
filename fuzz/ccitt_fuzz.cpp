// Feeds arbitrary fax data to the decoder and checks what it decodes. The
// first four bytes choose the setup: byte 0 the mode (bits 0-1), the bit
// order (bit 2) and the alignment options (bits 3-4: none, 0x10, 0x100,
// both); bytes 1-2 the width (1 to 4096); byte 3 the row count (1 to 64).
// The rest is the coded block. Rows are decoded one call at a time until the
// decoder throws (only the library's exception may come out); the rows that
// came out are then encoded again and must decode back the same.

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "codecs/common/CCITTDecoder.h"
#include "codecs/common/CCITTEncoder.h"
#include "oxel/Exceptions.h"

namespace {

// The rows decoded before the first failure.
std::vector<std::uint8_t> decodeRows(int mode, int bitOrder, int options, int width, int rows,
                                     const std::uint8_t* data, std::size_t size) {
  const std::size_t rowBytes = (static_cast<std::size_t>(width) + 7) / 8;
  std::vector<std::uint8_t> out;
  std::vector<std::uint8_t> row(rowBytes);
  std::unique_ptr<CCITTDecoder> decoder(createCCITTDecoder());
  DecodeBlockStream stream(data, static_cast<int>(size));
  stream.open(Oxel::DataStreamModeRead);
  decoder->init(mode, bitOrder, options, width);
  decoder->start(&stream);
  try {
    for (int r = 0; r < rows; ++r) {
      decoder->decodeRow(row.data(), static_cast<int>(rowBytes));
      out.insert(out.end(), row.begin(), row.end());
    }
  } catch (Oxel::OXELException* e) {
    Oxel::CaughtException owned(e);
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  const int mode = data[0] & 3;
  const int bitOrder = (data[0] >> 2) & 1;
  static const int kAlignments[4] = {0, 0x10, 0x100, 0x110};
  const int options = mode == 0 ? kAlignments[(data[0] >> 3) & 3] : 0;
  const int width = 1 + ((data[1] | data[2] << 8) % 4096);
  const int rows = 1 + data[3] % 64;
  const std::size_t rowBytes = (static_cast<std::size_t>(width) + 7) / 8;

  const std::vector<std::uint8_t> decoded =
      decodeRows(mode, bitOrder, options, width, rows, data + 4, size - 4);
  if (decoded.empty()) return 0;

  // Encoder options that write what the decoder's setup reads.
  int encoderOptions = 0;
  if (mode == 0) encoderOptions = 0x1000 | ((options & 0x10) ? 0x10 : options);
  std::unique_ptr<CCITTEncoder> encoder(createCCITTEncoder());
  encoder->init(mode, bitOrder, encoderOptions, width);
  const std::size_t count = decoded.size() / rowBytes;
  std::vector<std::uint8_t> coded(64 + count * (2 * static_cast<std::size_t>(width) + 16));
  int written = 0;
  if (!encoder->encode(decoded.data(), static_cast<int>(decoded.size()), coded.data(),
                       static_cast<int>(coded.size()), &written))
    std::abort();
  const std::vector<std::uint8_t> again =
      decodeRows(mode, bitOrder, options, width, static_cast<int>(count), coded.data(),
                 static_cast<std::size_t>(written));
  if (again != decoded) std::abort();
  return 0;
}
