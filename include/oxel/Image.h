#pragma once

#include "oxel/Export.h"
#include "oxel/Geometry.h"
#include "oxel/HeapOperators.h"
#include "oxel/PixelTypes.h"

namespace Oxel {

class DataModel;
class FileReadDescriptor;
class ImageContext;
class ImageContextRep;
class ImageReactorInterface;
class RowProviderInterface;

// One of the eight axis-aligned orientations in which a region of an image is
// read or written. For a region w x h at (x0, y0), delivered pixel (c, r) is
// image pixel:
//   0 (x0 + c, y0 + r)              4 (x0 + r, y0 + c)
//   1 (x0 + w - 1 - c, y0 + r)      5 (x0 + w - 1 - r, y0 + c)
//   2 (x0 + c, y0 + h - 1 - r)      6 (x0 + r, y0 + h - 1 - c)
//   3 (x0 + w - 1 - c, y0 + h - 1 - r)  7 (x0 + w - 1 - r, y0 + h - 1 - c)
// Codes 4 to 7 deliver h x w. An oriented write with code k is undone by an
// oriented read with code k.
using OrientationCode = int;

// The delivered size of a w x h region read with the code.
OXEL_API Size orientedSize(OrientationCode code, const Size& region);
// The image pixel delivered at (column, row) of a region read with the code.
OXEL_API Offset orientedPixel(OrientationCode code, const Size& region, const Offset& origin,
                              int column, int row);

// The implementation interface of an image, in slot order. Operations that
// take a source row provider own it: it is deleted before they return.
class OXEL_API ImageRep {
 public:
  virtual ~ImageRep();
  virtual void construct(const FileReadDescriptor& file, TileSizeCode tileSize) = 0;
  virtual void construct(RowProviderInterface* source, OrientationCode orientation,
                         TileSizeCode tileSize) = 0;
  virtual void construct(void* buffer, int bufferBytes, int rowStride, const Size& size,
                         const DataModel& model) = 0;
  virtual void construct(const Size& size, const DataModel& model, PixelValue clearColor,
                         TileSizeCode tileSize) = 0;
  virtual void construct(const ImageRep& other) = 0;
  virtual bool isSameImage(const ImageRep& other) const = 0;
  virtual const Size& getSize() const = 0;
  virtual int getTileCount(int& tilesDown, int& tilesAcross) const = 0;
  virtual void getTileSize(Size& out) const = 0;
  virtual DataModel* getDataModel() = 0;
  virtual FileReadDescriptor* getFileReadDescriptor() = 0;
  virtual const PixelValue& getClearColor() const = 0;
  virtual void setClearColor(PixelValue color) = 0;
  virtual bool isConstructed() const = 0;
  virtual bool isModified() const = 0;
  virtual bool isStatic() const = 0;
  virtual void setDataModel(const DataModel& model) = 0;
  virtual ImageContextRep* createContext(int accessMode, const Size& size, const Offset& origin,
                                         int tileCacheCapacity) = 0;
  virtual RowProviderInterface* readOriented(const Size& size, const Offset& origin,
                                             OrientationCode orientation) = 0;
  virtual RowProviderInterface* read(const Size& size, const Offset& origin) = 0;
  virtual void clear() = 0;
  virtual void paste(RowProviderInterface* source, const Offset& origin, bool transparent) = 0;
  virtual void blend(RowProviderInterface* source, const Offset& origin, int opacity,
                     bool transparent) = 0;
  virtual void addReactor(ImageReactorInterface* reactor) = 0;
  virtual void removeReactor(ImageReactorInterface* reactor) = 0;
  virtual bool disableTileLocking(bool disable) = 0;
};

// What every image implementation adds: its registration with the session.
class OXEL_API ImageImp : public ImageRep, public HeapOperators {
 public:
  ~ImageImp() override;
  // -1 while not registered.
  virtual int getRegistrationId() const = 0;
  virtual void setRegistrationId(int id) = 0;
  virtual void removeContext(int contextId) = 0;
  virtual void pasteColumns(RowProviderInterface* source, const Offset& origin) = 0;
};

class Image;
OXEL_API ImageImp* getHandleImp(const Image& handle);

// The handle through which an image is held: it owns one implementation,
// registered with the library session for as long as the handle lives.
class OXEL_API Image : public HeapOperators {
 public:
  // The empty image (a registered null implementation).
  Image();
  // A blank tiled image filled with the clear colour.
  Image(const Size& size, const DataModel& model, PixelValue clearColor, TileSizeCode tileSize);
  // A static image over the caller's buffer.
  Image(void* buffer, int bufferBytes, int rowStride, const Size& size, const DataModel& model);
  // A tiled image of the source's rows; the source is consumed.
  Image(RowProviderInterface* source, TileSizeCode tileSize);
  // A tiled image of a file.
  Image(const FileReadDescriptor& file, TileSizeCode tileSize);
  // A tiled image sharing the other's tiles, or a new null image; any other
  // implementation: Oxel::ImageConstructionException "Image::Image", code 3.
  Image(const Image& other);
  Image& operator=(const Image&) = delete;
  // Unregisters, then deletes the implementation.
  virtual ~Image();

  // A new context owned by the caller; empty when the image offers none.
  ImageContext* createContext(int accessMode, const Size& size, const Offset& origin,
                              int tileCacheCapacity);
  // The null image: Oxel::ImageException "Attempted access of a non-constructed
  // image", code 5, before the source is touched (it is deleted all the same).
  void paste(RowProviderInterface* source, const Offset& origin, bool transparent);
  void setClearColor(PixelValue color);
  bool isConstructed() const;

 private:
  friend ImageImp* getHandleImp(const Image& handle);
  // The implementation: registered once constructed; deleted when its
  // construction throws.
  void adopt(ImageImp* imp);
  // The implementation; Oxel::ImageException code 5 when there is none.
  ImageImp& imp() const;

  ImageImp* imp_ = nullptr;
};

}  // namespace Oxel
