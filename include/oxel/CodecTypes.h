#pragma once

#include <cstdint>

// Codes shared by every format codec and the library that drives them.

// Answer of ImageFormatCodec::identify.
enum IdentifyResult : std::int32_t {
  IdentifyResultThisFormat = 0,
  IdentifyResultUnsupportedVariant = 1,  // this format, in a variant the codec cannot read
  IdentifyResultNotThisFormat = 2,       // also: not a plain path, or the file cannot be opened
  IdentifyResultDamaged = 3,             // looks like this format but is damaged or incomplete
};

// Bits of ImageFormatCodec::getCapabilities.
enum CodecCapabilities : std::int32_t {
  CodecCapabilitiesRead = 1,
  CodecCapabilitiesWrite = 16,
};

// Arguments of ImageFormatCodec::supportsFeature.
enum CodecFeature : std::int32_t {
  // Reads and writes through DataStreamInterface: the codec is also an
  // ImageFormatCodecStreamingInterface.
  CodecFeatureDataStreams = 6,
};

// Arguments of ReadImageFileFrameInterface::supportsAccess.
enum FrameAccess : std::int32_t {
  FrameAccessSequentialRows = 0,  // always offered
  FrameAccessDirectTiles = 1,     // whole square tiles straight from the file
  FrameAccessSubRegions = 2,      // random access to row ranges and sub-regions
  FrameAccessCheapRereads = 3,    // reading any region again from the file is cheap
};
