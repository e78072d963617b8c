#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Helpers shared by the fax coder tests.
namespace CCITTTest {

using Bytes = std::vector<std::uint8_t>;

// Bytes from a text of '0' and '1' (first bit most significant; other
// characters are ignored), the last byte padded with zeros.
Bytes bits(const std::string& text);

std::uint8_t reverseByte(std::uint8_t b);
Bytes reversed(Bytes bytes);

int rowBytes(int width);

// Rows decoded from a block, or the message of the exception it threw.
struct Decoded {
  Bytes rows;
  std::string error;  // empty when the rows came out
};
Decoded decode(int mode, int bitOrder, int options, int width, const Bytes& block, int rows);
// Decodes rows one call at a time (one start), so a failure in row k leaves
// rows [0, k) in `rows`.
Decoded decodeRowByRow(int mode, int bitOrder, int options, int width, const Bytes& block,
                       int rows);

// One-shot encoding into a buffer large enough for any row.
Bytes encode(int mode, int bitOrder, int options, int width, const Bytes& rows);

// True for the four decoder messages.
bool isDecoderMessage(const std::string& message);

// Directory of the committed fax fixtures.
std::string fixtureDir();

}  // namespace CCITTTest
