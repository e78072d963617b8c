/*
 * Decodes the first frame while the object is being constructed. The header gives the size,
 * replayFirstFrame walks the top-level chunks up to the first frame chunk, and replayFrameChunk
 * passes its sub-chunks to a FlicChunkReplay that draws into pixels_ and palette_. Afterwards the
 * getters report stored or fixed values, and row iterators share the pixel buffer. Past the file
 * header, an unreadable chunk header or a chunk size below 6 ends the replay without an exception,
 * and what was drawn stays.
 */
#include "codecs/native/flic/FlicReadFileFrame.h"

#include <cstring>
#include <vector>

#include "codecs/common/CodecErrorText.h"
#include "codecs/native/flic/FlicChunkReplay.h"
#include "codecs/native/flic/FlicFrameBuffer.h"
#include "codecs/native/flic/FlicPropertySetIterator.h"
#include "codecs/native/flic/FlicRowIterator.h"
#include "oxel/CodecTypes.h"
#include "oxel/DataModel.h"
#include "oxel/Exceptions.h"
#include "platform/LittleEndian.h"

namespace {

constexpr int kChunkHeaderBytes = 6;
constexpr int kFrameHeaderBytes = 16;

}  // namespace

FlicReadFileFrame::FlicReadFileFrame(const Oxel::FileSpecifier& image) {
  if (!file_.open(image)) Oxel::raiseRoot("Bad File name. Cannot open file.");
  std::uint8_t header[kHeaderBytes];
  if (!file_.readExact(header, sizeof header)) throwCorruptImageFileException();
  width_ = LittleEndian::loadU16(header + 8);
  height_ = LittleEndian::loadU16(header + 10);
  if (width_ == 0 || height_ == 0) throwCorruptImageFileException();
  // Must exist before the replay, which draws into it. Both sizes come from 16-bit fields, so
  // neither exceeds 65535.
  pixels_ = std::make_shared<FlicFrameBuffer>(width_, height_);
  replayFirstFrame();
}

FlicReadFileFrame::~FlicReadFileFrame() = default;

void FlicReadFileFrame::replayFirstFrame() {
  const std::int64_t fileSize = file_.size();
  std::int64_t position = kHeaderBytes;
  // A chunk's size includes its own header, so a chunk at 128 with size 100 is followed by one at
  // 228. The 64-bit position cannot overflow when a 32-bit size is added.
  while (position + kChunkHeaderBytes <= fileSize) {
    std::uint8_t chunk[kChunkHeaderBytes];
    file_.seek(position);
    if (!file_.readExact(chunk, sizeof chunk)) return;
    const std::int64_t size = LittleEndian::loadU32(chunk);
    // Such a size cannot even cover the chunk header, and a size of 0 would keep the loop on the
    // same chunk forever.
    if (size < kChunkHeaderBytes) return;
    if (LittleEndian::loadU16(chunk + 4) == kFrameChunkType) {
      const std::int64_t end = position + size;
      // A frame that claims more bytes than the file has ends at the end of the file, so the
      // sub-chunks that are present still get replayed.
      replayFrameChunk(position, end < fileSize ? end : fileSize);
      return;
    }
    // Prefix and other chunks before the first frame.
    position += size;
  }
}

void FlicReadFileFrame::replayFrameChunk(std::int64_t start, std::int64_t end) {
  std::uint8_t header[kFrameHeaderBytes];
  if (start + kFrameHeaderBytes > end) return;
  file_.seek(start);
  if (!file_.readExact(header, sizeof header)) return;
  // The number of sub-chunks the frame claims. The loop also stops at the frame's end, so a count
  // that is too high does no harm.
  const int count = LittleEndian::loadU16(header + 6);
  FlicChunkReplay replay(*pixels_, palette_);
  std::vector<std::uint8_t> data;
  std::int64_t position = start + kFrameHeaderBytes;
  for (int i = 0; i < count && position + kChunkHeaderBytes <= end; ++i) {
    std::uint8_t chunk[kChunkHeaderBytes];
    file_.seek(position);
    if (!file_.readExact(chunk, sizeof chunk)) return;
    const std::int64_t size = LittleEndian::loadU32(chunk);
    if (size < kChunkHeaderBytes) return;
    // A chunk running past its frame is cut there and is the last one.
    const bool cut = size > end - position;
    const std::int64_t chunkEnd = cut ? end : position + size;
    // Never negative, because the loop condition and the size check leave at least 6 bytes. A
    // chunk at 200 with size 50 in a frame ending at 230 is cut: chunkEnd is 230 and 24 data bytes
    // remain.
    data.resize(static_cast<std::size_t>(chunkEnd - position - kChunkHeaderBytes));
    // Shrinks the buffer to the count that read returned, so the replay is not given bytes that
    // did not come from the file.
    data.resize(file_.read(data.data(), data.size()));
    replay.replay(LittleEndian::loadU16(chunk + 4), data.data(), data.size());
    if (cut) return;
    position = chunkEnd;
  }
}

bool FlicReadFileFrame::supportsAccess(int access) { return access == FrameAccessSequentialRows; }

int FlicReadFileFrame::getFrameIndex() { return 0; }

// Height comes first here, the reverse of the order in the file header and in the FlicFrameBuffer
// constructor.
void FlicReadFileFrame::getSize(int& height, int& width) {
  height = height_;
  width = width_;
}

int FlicReadFileFrame::getDataModelType() { return DataModelTypePalette; }

DataType FlicReadFileFrame::getDataType() { return DataType8Bit; }

int FlicReadFileFrame::getBitsPerPixel() { return 8; }

SampleFormat FlicReadFileFrame::getSampleFormat() { return SampleFormatUnsigned; }

PackedLayout FlicReadFileFrame::getPackedLayout() { return PackedLayoutNone; }

int FlicReadFileFrame::getOrientation() { return 0; }

int FlicReadFileFrame::getPaletteSize() { return 256; }

void FlicReadFileFrame::getPalette(int count, std::uint8_t* out) {
  if (!out || count <= 0) return;
  // Three bytes per entry: a count of 300 is limited to 256 and copies 768 bytes, leaving the rest
  // of out untouched.
  std::memcpy(out, palette_, static_cast<std::size_t>(3 * (count < 256 ? count : 256)));
}

Oxel::RowIteratorInterface* FlicReadFileFrame::createRowIterator() {
  return new FlicRowIterator(pixels_);
}

bool FlicReadFileFrame::isTiled(int, int) { return false; }

Oxel::FormatCodecPropertySetIterator* FlicReadFileFrame::getProperties() {
  return new FlicPropertySetIterator();
}

Oxel::FormatCodecPropertyInterface* FlicReadFileFrame::getPropertyByName(const Oxel::StringBuffer&) {
  return nullptr;
}

Oxel::FormatCodecPropertyInterface* FlicReadFileFrame::getProperty(int) { return nullptr; }
