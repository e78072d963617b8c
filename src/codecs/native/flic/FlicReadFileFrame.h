#pragma once

#include <cstdint>
#include <memory>

#include "codecs/common/BufferedFileReader.h"
#include "oxel/HeapOperators.h"
#include "oxel/ReadImageFileFrameInterface.h"

namespace Oxel {
class FileSpecifier;
}

class FlicFrameBuffer;

// The first frame of a FLIC file as an 8-bit palette image of 256 entries.
// Its constructor replays the first frame chunk's sub-chunks into a pixel
// buffer and a palette that start all 0; chunks before that frame chunk are
// skipped. A file that cannot be opened raises OXELException "Bad File name.
// Cannot open file."; a header that cannot be read whole, a width or height
// of 0 raises FormatCodecException "Corrupt image file" (8).
class FlicReadFileFrame : public Oxel::ReadImageFileFrameInterface, public Oxel::HeapOperators {
 public:
  static constexpr int kHeaderBytes = 128;
  static constexpr int kFrameChunkType = 0xF1FA;

  explicit FlicReadFileFrame(const Oxel::FileSpecifier& image);
  ~FlicReadFileFrame() override;
  FlicReadFileFrame(const FlicReadFileFrame&) = delete;
  FlicReadFileFrame& operator=(const FlicReadFileFrame&) = delete;

  bool supportsAccess(int access) override;
  int getFrameIndex() override;
  void getSize(int& height, int& width) override;
  int getDataModelType() override;
  DataType getDataType() override;
  int getBitsPerPixel() override;
  SampleFormat getSampleFormat() override;
  PackedLayout getPackedLayout() override;
  int getOrientation() override;
  int getPaletteSize() override;
  // count x 3 bytes of the palette (at most its 256 entries).
  void getPalette(int count, std::uint8_t* out) override;
  Oxel::RowIteratorInterface* createRowIterator() override;
  bool isTiled(int, int) override;
  Oxel::FormatCodecPropertySetIterator* getProperties() override;
  Oxel::FormatCodecPropertyInterface* getPropertyByName(const Oxel::StringBuffer& name) override;
  Oxel::FormatCodecPropertyInterface* getProperty(int kind) override;

 private:
  void replayFirstFrame();
  void replayFrameChunk(std::int64_t start, std::int64_t end);

  BufferedFileReader file_;
  int height_ = 0;
  int width_ = 0;
  std::uint8_t palette_[256 * 3] = {};
  std::shared_ptr<FlicFrameBuffer> pixels_;
};
