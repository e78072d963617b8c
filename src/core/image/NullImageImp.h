/*
 * Declares an ImageImp that holds no pixels and ignores requests to fill, draw on or read it. No
 * order of calls has to be kept: the object is ready once its constructor returns, and the
 * construct overloads leave its state as it was. What callers must respect is ownership, since row
 * sources are taken over while a raw pixel buffer is not.
 */
#pragma once

#include "oxel/DataModel.h"
#include "oxel/Image.h"

namespace Oxel {

// The empty image: 0 x 0, a plain 1-bit model, a clear colour of type 0.
// Nearly every operation does nothing; sources handed to it are deleted.
class NullImageImp : public ImageImp {
 public:
  NullImageImp();
  ~NullImageImp() override;

  void construct(const FileReadDescriptor& file, TileSizeCode tileSize) override;
  // The source is already gone when this returns, so the caller must neither use nor delete it
  // afterwards.
  void construct(RowProviderInterface* source, OrientationCode orientation,
                 TileSizeCode tileSize) override;
  // The buffer is neither kept nor freed and remains the caller's.
  void construct(void* buffer, int bufferBytes, int rowStride, const Size& size,
                 const DataModel& model) override;
  void construct(const Size& size, const DataModel& model, PixelValue clearColor,
                 TileSizeCode tileSize) override;
  void construct(const ImageRep& other) override;
  bool isSameImage(const ImageRep& other) const override;  // other is a null image
  const Size& getSize() const override;
  int getTileCount(int& tilesDown, int& tilesAcross) const override;  // 0, counts untouched
  void getTileSize(Size& out) const override;
  DataModel* getDataModel() override;
  FileReadDescriptor* getFileReadDescriptor() override;
  const PixelValue& getClearColor() const override;
  void setClearColor(PixelValue color) override;
  bool isConstructed() const override;
  bool isModified() const override;
  bool isStatic() const override;
  void setDataModel(const DataModel& model) override;
  // Returns null whatever the arguments are.
  ImageContextRep* createContext(int accessMode, const Size& size, const Offset& origin,
                                 int tileCacheCapacity) override;
  RowProviderInterface* readOriented(const Size& size, const Offset& origin,
                                     OrientationCode orientation) override;
  RowProviderInterface* read(const Size& size, const Offset& origin) override;
  void clear() override;
  void paste(RowProviderInterface* source, const Offset& origin, bool transparent) override;
  void blend(RowProviderInterface* source, const Offset& origin, int opacity,
             bool transparent) override;
  void addReactor(ImageReactorInterface* reactor) override;
  void removeReactor(ImageReactorInterface* reactor) override;
  bool disableTileLocking(bool disable) override;

  int getRegistrationId() const override;
  void setRegistrationId(int id) override;
  void removeContext(int contextId) override;
  void pasteColumns(RowProviderInterface* source, const Offset& origin) override;

 private:
  // Stays -1 until setRegistrationId is called, which accepts any int unchecked.
  std::int32_t registrationId_ = -1;
  // getSize returns a reference to this member, which is valid only while the image lives.
  Size size_;
  DataModel model_;
  PixelValue clearColor_;
};

}  // namespace Oxel
