#pragma once

// The library's host interface: a class of static functions. Every function
// catches at its boundary: a failure is answered by its result (an HRESULT,
// 0 codecs, a null codec), never by an exception.

#include "oxel/Export.h"
#include "platform/HResult.h"

namespace Oxel {
class ImageFormatCodec;
}

class OXEL_API Velorin {
 public:
  // The codec for a memory or stream source, by the order of the built-in
  // codecs.
  enum ImageFormat : int {
    ImageFormatBmp = 0,
    ImageFormatCals = 1,
    ImageFormatFlic = 2,
    ImageFormatGif = 3,
    ImageFormatIg4 = 4,
    ImageFormatJfif = 5,
    ImageFormatPcx = 6,
    ImageFormatPict = 7,
    ImageFormatPng = 8,
    ImageFormatRlc = 9,
    ImageFormatTarga = 10,
    ImageFormatTiff = 11,
  };

  // The layout of raw pixels handed to the library.
  enum RasterImageFormat : int {
    RasterImageFormatRgb24 = 0,   // bytes R, G, B per pixel
    RasterImageFormatRgba32 = 1,  // bytes R, G, B, A per pixel
  };

  // Axis-aligned reorientation of a connected image.
  enum ImageRotation : int {
    ImageRotationNone = 0,
    ImageRotationMirror = 1,         // left and right exchanged
    ImageRotationAntiTranspose = 2,  // the right-most column becomes the top row
    ImageRotationFlip = 3,           // top and bottom exchanged
    ImageRotationTranspose = 4,      // the left-most column becomes the top row
  };

  // Offers the codec to the session's identification and adds it to the
  // codec list, which owns it from then on. E_INVALIDARG for null (nothing
  // is taken).
  static HRESULT RegisterFormatCodec(Oxel::ImageFormatCodec* codec);
  // The codecs of the list: the built-in ones, then those registered.
  static unsigned int GetNumCodecs();
  // Null for an index not below GetNumCodecs. Not the caller's.
  static Oxel::ImageFormatCodec* GetCodec(unsigned int index);
};
