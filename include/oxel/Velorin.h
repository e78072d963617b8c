#pragma once

// The library's host interface: a class of static functions. Every function
// catches at its boundary: a failure is answered by its result (an HRESULT,
// 0 codecs, a null codec), never by an exception.

#include <cstdint>

#include "oxel/Export.h"
#include "platform/HResult.h"

namespace Oxel {
class Image;
class ImageFormatCodec;
}
namespace KVFCore {
class KVFInputStream;
}
class IStream;
class IUnknown;

// One render request, passed by value to ImagePipe::render.
//
// The frame places the image in the output raster: its top-left corner at
// (originX, originY), its x axis frameSize[0] pixels long and its y axis
// frameSize[1] pixels long (a negative length mirrors that axis), the whole
// turned by angle radians. The raster rendered is width x height pixels.
//
// Pixel formats and their row strides (roundup8(n) is the smallest multiple
// of 8 not below n); rows are top-down:
//   0  1-bit, the most significant bit first   roundup8((width + 7) / 8)
//   1  8-bit gray                               roundup8(width)
//   2  8-bit index: 0 background, 1 foreground  roundup8(width)
//   3  32-bit R, G, B, A                        roundup8(4 x bufferWidth)
//   4  32-bit B, G, R, A                        roundup8(4 x bufferWidth)
// Formats 0 to 2 fill a buffer of that stride times height bytes. Formats 3
// and 4 write into a buffer of bufferWidth x bufferHeight pixels (both 0:
// width x height), with the raster's top-left pixel at (offsetX, offsetY);
// what falls outside the buffer is dropped.
struct RenderParameters {
  const int* frameSize = nullptr;  // {x axis length, y axis length}
  int originX = 0;
  int originY = 0;
  int width = 0;
  int height = 0;
  int quality = 0;  // 1: resampled smoothly; any other value: nearest neighbour
  int format = 0;
  void** bits = nullptr;  // where the host keeps its buffer's address
  double angle = 0.0;     // radians
  int bufferWidth = 0;
  int bufferHeight = 0;
  int offsetX = 0;
  int offsetY = 0;
  // Formats 3 and 4 of a transparent pipe first fill the whole buffer with
  // the background colour at alpha 0.
  std::uint8_t clearBackground = 0;
  std::int32_t reserved = 0;  // not read
};

// The host's handle on a connected image, handed out by Velorin::Connect and
// destroyed by Velorin::Disconnect. It carries a background colour (index 0,
// opaque white at first) and a foreground colour (index 1, opaque black at
// first): they colour bitonal images and fill transparent areas. A pipe is
// not locked: one thread at a time uses it. No method throws.
class OXEL_API ImagePipe {
 public:
  virtual ~ImagePipe() = default;
  // Renders the request into the host's buffer. S_OK; E_INVALIDARG for a
  // format outside 0..4, a null frame size, bits or buffer, a width or
  // height below 1, a frame side of 0, an angle that is not a finite number,
  // buffer sides for formats 3 and 4 that are not both 0 or both above 0,
  // or a buffer beyond the library's range; E_FAIL when the frame shows
  // nothing that can be rendered, for format 2 on an image that is not
  // bitonal, or when the image cannot be read (the buffer may then be
  // partly written); E_OUTOFMEMORY. Any angle makes the pipe transparent
  // from then on.
  virtual HRESULT render(RenderParameters parameters) = 0;
  // Writes width and height into size and returns size.
  virtual int* getSize(int size[2]) = 0;
  // Stores the background colour (R, G, B, A).
  virtual void setBackgroundColor(const unsigned char rgba[4]) = 0;
  // Index 0 sets the background, and the pipe is transparent from then on
  // exactly when its alpha is 0; index 1 sets the foreground. E_FAIL for any
  // other index, nothing changed.
  virtual HRESULT setColor(int index, const unsigned char rgba[4]) = 0;
  // Copies the background (0) or foreground (1); E_FAIL for another index.
  virtual HRESULT getColor(int index, unsigned char rgba[4]) const = 0;
  // The image has transparent pixels.
  virtual bool isTransparent() const = 0;
  // The image the pipe renders from is bitonal.
  virtual bool isBitonal() const = 0;
};

// ---- Host bitmaps -------------------------------------------------------
// A device-independent bitmap is described by a 40-byte header followed by
// its colour table; every field is little-endian, as a BMP file stores it.
struct BITMAPINFOHEADER {
  std::uint32_t biSize;           // 40
  std::int32_t biWidth;           // pixels
  std::int32_t biHeight;          // pixels; positive: rows stored bottom-up
  std::uint16_t biPlanes;         // 1
  std::uint16_t biBitCount;       // 32, 24, 8 or 1
  std::uint32_t biCompression;    // 0: uncompressed
  std::uint32_t biSizeImage;      // 0
  std::int32_t biXPelsPerMeter;
  std::int32_t biYPelsPerMeter;
  std::uint32_t biClrUsed;        // entries of the colour table that follows
  std::uint32_t biClrImportant;   // 0
};
static_assert(sizeof(BITMAPINFOHEADER) == 40, "BITMAPINFOHEADER is 40 bytes");

// One colour-table entry.
struct RGBQUAD {
  std::uint8_t rgbBlue;
  std::uint8_t rgbGreen;
  std::uint8_t rgbRed;
  std::uint8_t rgbReserved;  // 0
};
static_assert(sizeof(RGBQUAD) == 4, "RGBQUAD is 4 bytes");

// The header, then biClrUsed colour-table entries running on in the same
// block (bmiColors is declared with one).
struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[1];
};

// A bitmap made by the library and owned by the host, who reads it with
// Velorin::GetBitmapData and releases it with Velorin::DeleteBitmap.
struct VelorinBitmap;
using HBITMAP = VelorinBitmap*;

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

  // Connecting an image source: on success *pipe is a new pipe, the host's
  // until Velorin::Disconnect; on every failure *pipe keeps its value. The
  // rotation is applied to the image once. Results: S_OK; E_FAIL when no
  // codec reads the source or it is damaged; E_OUTOFMEMORY; E_INVALIDARG for
  // a bad argument.
  //
  // An image file. A null path is E_FAIL. When invert points to true it is
  // cleared, and set again when the file is a TIFF image stored min-is-black.
  static HRESULT Connect(const char16_t* path, ImagePipe*& pipe, bool* invert,
                         ImageRotation rotation);
  // Image-file bytes, not needed after the call. Null data, length 0 or a
  // length above INT_MAX is E_INVALIDARG. invert as for a path.
  static HRESULT Connect(const unsigned char* data, unsigned int length, ImagePipe*& pipe,
                         bool* invert, ImageRotation rotation);
  // Image-file bytes read by the codec the format names when it reads data
  // streams (CALS, JFIF, PNG, TIFF); otherwise as without a format.
  static HRESULT Connect(const unsigned char* data, unsigned int length, ImageFormat format,
                         ImagePipe*& pipe, ImageRotation rotation);
  // Raw pixels, copied: rows stride bytes apart (0: tightly packed, 3 x width
  // or 4 x width bytes). A format other than RGB24 and RGBA32, null pixels, a
  // width or height not above 0, a stride below the row bytes or a size
  // beyond the library's range is E_INVALIDARG. RGBA pixels make the pipe
  // transparent when any alpha is not 255.
  static HRESULT Connect(const unsigned char* pixels, RasterImageFormat format, int width,
                         int height, int stride, ImagePipe*& pipe, ImageRotation rotation);
  // A stream read to its end (see IStream::Read: S_FALSE is the end). A null
  // stream is E_INVALIDARG; a failing read is E_FAIL.
  static HRESULT Connect(IStream* stream, ImagePipe*& pipe, ImageRotation rotation);
  static HRESULT Connect(IStream* stream, ImageFormat format, ImagePipe*& pipe,
                         ImageRotation rotation);
  // A host toolkit stream read to its end (a read delivering 0 bytes); an
  // exception of the stream is E_FAIL. A null stream is E_INVALIDARG.
  static HRESULT Connect(KVFCore::KVFInputStream* stream, ImagePipe*& pipe,
                         ImageRotation rotation);
  static HRESULT Connect(KVFCore::KVFInputStream* stream, ImageFormat format, ImagePipe*& pipe,
                         ImageRotation rotation);
  // Destroys the pipe (null is nothing); always S_OK.
  static HRESULT Disconnect(ImagePipe* pipe);

  // Offers the codec to the session's identification and adds it to the
  // codec list, which owns it from then on. E_INVALIDARG for null (nothing
  // is taken).
  static HRESULT RegisterFormatCodec(Oxel::ImageFormatCodec* codec);
  // The codecs of the list: the built-in ones, then those registered.
  static unsigned int GetNumCodecs();
  // Null for an index not below GetNumCodecs. Not the caller's.
  static Oxel::ImageFormatCodec* GetCodec(unsigned int index);

  // ---- Host bitmaps ------------------------------------------------------
  // Paths are NUL-terminated UTF-16; one that is not valid UTF-16 fails
  // (E_FAIL). Every bitmap holds its rows bottom-up, each row padded to a
  // multiple of 4 bytes. The depth follows the image: 32 bits (blue, green,
  // red, a fourth byte) for RGB, 8 bits with a colour table for palette and
  // gray, 1 bit with the table white (entry 0), black (entry 1) for bitonal
  // images, where a set bit is ink; force32 makes every image 32-bit. Other
  // images (16-bit RGB, plain data) fail without force32, and with it unless
  // they can be had as 32-bit RGB.

  // The pixel format of a device: bitsPerPixel 32 (blue, green, red and the
  // fourth byte of a 32-bit image, 0 for 8- and 1-bit images) or 24 (blue,
  // green, red).
  struct DeviceContext {
    int bitsPerPixel;
  };
  using HDC = DeviceContext*;

  // A bitmap of the image file. bitmap is null first; null on any failure.
  static HRESULT CreateBitmap(HBITMAP& bitmap, const char16_t* path, bool force32);
  // A bitmap of the image the IStream of source holds, read to its end into
  // a temporary copy that is deleted again. A null source or one without an
  // IStream: E_FAIL; a failed copy answers its result; both leave the
  // bitmap variable untouched. Once copied, as for a path.
  static HRESULT CreateBitmap(HBITMAP& bitmap, IUnknown* source, bool force32);
  // The same for a host stream (null: E_INVALIDARG).
  static HRESULT CreateBitmap(HBITMAP& bitmap, KVFCore::KVFInputStream* source, bool force32);
  // A packed bitmap of the image file: one block holding the header, the
  // colour table and the rows, freed with FreeDib. *dib is null first; null
  // on any failure. A null dib: E_INVALIDARG.
  static HRESULT CreateBitmap(BITMAPINFO** dib, const char16_t* path, bool force32);

  // Bitmaps in the pixel format of the device (a null device or another
  // depth: E_INVALIDARG), from a file, an IStream or a host stream as for
  // CreateBitmap.
  static HRESULT CreateCompatibleBitmap(HBITMAP& bitmap, const char16_t* path, HDC dc);
  static HRESULT CreateCompatibleBitmap(HBITMAP& bitmap, IUnknown* source, HDC dc);
  static HRESULT CreateCompatibleBitmap(HBITMAP& bitmap, KVFCore::KVFInputStream* source, HDC dc);

  // What a bitmap holds: its header and colour table, its rows (bottom-up)
  // and the bytes from one row to the next; the bitmap keeps them. Any out
  // argument may be null. A null bitmap: E_INVALIDARG.
  static HRESULT GetBitmapData(HBITMAP bitmap, const BITMAPINFO** info, const void** bits,
                               int* stride);
  // Releases a bitmap; null is ignored.
  static void DeleteBitmap(HBITMAP bitmap);
  // Releases a packed bitmap; null is ignored.
  static void FreeDib(BITMAPINFO* dib);

  // ---- Thumbnails and reorientation ------------------------------------
  // Writes a PNG thumbnail of the image file to target: the image scaled to
  // fit 400 x 170 pixels with its aspect kept (never below 1 pixel a side),
  // bitonal images with ink black (as 24-bit RGB while the scaled image is
  // bitonal, as gray when scaling made it gray). width and height receive
  // the thumbnail's size (0 until it is written); bitsPerPixel, when not
  // null, the storage bits of the scaled image. The target is opened only
  // once the PNG is encoded, so a failure before leaves it untouched; a
  // failed write removes what it wrote.
  // E_FAIL for every failure.
  static HRESULT ImageFileToThumbnailFile(const char16_t* source, const char16_t* target,
                                          int* width, int* height, int* bitsPerPixel);
  // Replaces *image by a copy of it reoriented as the rotation says (any
  // value other than 0 to 3 transposes); the old image is deleted once the
  // new one exists. 0 leaves the image. A null image or *image:
  // E_INVALIDARG; no memory for the copy: E_OUTOFMEMORY, the image kept.
  static HRESULT RotateImage(Oxel::Image** image, ImageRotation rotation);
};

using HDC = Velorin::HDC;
