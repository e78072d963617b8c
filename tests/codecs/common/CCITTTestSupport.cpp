/*
 * Runs the fax decoder and encoder on blocks in memory and hands the results back as plain byte
 * vectors that a test can compare directly. Texts of binary digits become packed input, which goes
 * through a newly created coder that must be initialised before use. Decoding comes back as rows,
 * as the text of the exception thrown, or as both. It can take a whole block in one call or go row
 * by row over a stream, which is opened first and started once before the rows are asked for.
 */
#include "codecs/common/CCITTTestSupport.h"

#include <memory>
#include <regex>

#include "codecs/common/CCITTDecoder.h"
#include "codecs/common/CCITTEncoder.h"
#include "oxel/Exceptions.h"
#include "oxel/StringBuffer.h"
#include "platform/OutsideTools.h"

namespace CCITTTest {

Bytes bits(const std::string& text) {
  Bytes out;
  int count = 0;
  for (char c : text) {
    // Skipped characters do not advance count, so spaces may separate code words.
    if (c != '0' && c != '1') continue;
    if (count % 8 == 0) out.push_back(0);
    // The mask walks from 0x80 down to 0x01: "101" gives the single byte 0xA0.
    if (c == '1') out.back() |= static_cast<std::uint8_t>(0x80 >> (count % 8));
    ++count;
  }
  return out;
}

std::uint8_t reverseByte(std::uint8_t b) {
  std::uint8_t r = 0;
  for (int i = 0; i < 8; ++i) r |= static_cast<std::uint8_t>(((b >> i) & 1) << (7 - i));
  return r;
}

Bytes reversed(Bytes bytes) {
  for (auto& b : bytes) b = reverseByte(b);
  return bytes;
}

// Rounds up to whole bytes: width 13 gives 20 / 8 = 2.
int rowBytes(int width) { return (width + 7) / 8; }

namespace {
std::string messageOf(Oxel::OXELException* e) {
  Oxel::CaughtException owned(e);
  const Oxel::StringBuffer& m = owned->getMessage();
  const char* text = static_cast<const char*>(m.getData());
  return text != nullptr ? std::string(text) : std::string();
}
}  // namespace

Decoded decode(int mode, int bitOrder, int options, int width, const Bytes& block, int rows) {
  Decoded out;
  // The 0xA5 filling makes bytes the decoder left unwritten stand out from decoded zeros. The
  // vector keeps its full size after an exception.
  out.rows.assign(static_cast<std::size_t>(rows) * rowBytes(width), 0xA5);
  std::unique_ptr<CCITTDecoder> decoder(createCCITTDecoder());
  try {
    decoder->init(mode, bitOrder, options, width);
    decoder->decodeBlock(block.data(), static_cast<int>(block.size()), out.rows.data(),
                         static_cast<int>(out.rows.size()));
  } catch (Oxel::OXELException* e) {
    out.error = messageOf(e);
  }
  return out;
}

Decoded decodeRowByRow(int mode, int bitOrder, int options, int width, const Bytes& block,
                       int rows) {
  Decoded out;
  std::unique_ptr<CCITTDecoder> decoder(createCCITTDecoder());
  DecodeBlockStream stream(block.data(), static_cast<int>(block.size()));
  stream.open(Oxel::DataStreamModeRead);
  Bytes row(static_cast<std::size_t>(rowBytes(width)));
  try {
    decoder->init(mode, bitOrder, options, width);
    decoder->start(&stream);
    for (int r = 0; r < rows; ++r) {
      decoder->decodeRow(row.data(), static_cast<int>(row.size()));
      // Reached only when decodeRow returned, so a throw in row 2 leaves exactly rows 0 and 1.
      out.rows.insert(out.rows.end(), row.begin(), row.end());
    }
  } catch (Oxel::OXELException* e) {
    out.error = messageOf(e);
  }
  return out;
}

Bytes encode(int mode, int bitOrder, int options, int width, const Bytes& rows) {
  std::unique_ptr<CCITTEncoder> encoder(createCCITTEncoder());
  encoder->init(mode, bitOrder, options, width);
  const std::size_t rowCount = rows.size() / rowBytes(width);
  // Two bytes per pixel and 16 per row, plus 64: one row of width 8 gets 64 + 32 = 96 bytes.
  Bytes out(64 + rowCount * (2 * static_cast<std::size_t>(width) + 16));
  int written = 0;
  if (!encoder->encode(rows.data(), static_cast<int>(rows.size()), out.data(),
                       static_cast<int>(out.size()), &written))
    return {};
  out.resize(static_cast<std::size_t>(written));
  return out;
}

bool isDecoderMessage(const std::string& message) {
  // The whole message has to fit one alternative, so the first matches only with its trailing
  // newline.
  static const std::regex known(
      "PrematureEOF:: [0-9]+\n|"
      "Bad code word in (WhiteTable|BlackTable|MainTable|EOL) at scanline \\(x [0-9]+\\)|"
      "BadLength: \\(x [0-9]+\\) : [0-9]+|"
      "Unsupported extentsion \\(x [0-9]+\\)");
  return std::regex_match(message, known);
}

std::string fixtureDir() {
  return OutsideTools::fixtureDir("ccitt");
}

}  // namespace CCITTTest
