#pragma once

#include <cstddef>
#include <cstdint>

class FlicFrameBuffer;

// Replays FLIC chunk data into a frame buffer and a palette of 256 red,
// green, blue triples. Every step is bounded by the chunk's bytes, the frame buffer
// and the palette: a step that would leave one of them ends that chunk, and
// what was drawn stays.
class FlicChunkReplay {
 public:
  FlicChunkReplay(FlicFrameBuffer& frame, std::uint8_t palette[768]);

  // The contents of one chunk (the bytes after its 6-byte header) of that type;
  // types without pixels or colours are skipped.
  void replay(int type, const std::uint8_t* data, std::size_t size);

 private:
  void palette(const std::uint8_t* data, std::size_t size, int shift);
  void wordDelta(const std::uint8_t* data, std::size_t size);
  void byteDelta(const std::uint8_t* data, std::size_t size);
  void byteRun(const std::uint8_t* data, std::size_t size);
  void copy(const std::uint8_t* data, std::size_t size);

  FlicFrameBuffer& frame_;
  int width_;
  int height_;
  std::uint8_t* palette_;
};
