#pragma once

#include <cstdint>
#include <memory>

#include "core/base/PointerSlotTable.h"
#include "oxel/DataBuffer.h"
#include "oxel/DataModel.h"
#include "oxel/Image.h"
#include "oxel/RowProviderInterface.h"

namespace Oxel {

class PixelCopier;
class RowStitcher;

// A data buffer over memory it does not own: it is never freed, resized or
// reassigned through the buffer, so a source writing a row into it writes
// straight into the caller's memory.
class StaticBuffer : public DataBuffer {
 public:
  StaticBuffer(void* data, int bytes);
  ~StaticBuffer() override;
  int getSize() const override { return size_; }
  std::uint8_t* getData() override { return data_; }
  const std::uint8_t* getData() const override { return data_; }
  // Both throw Oxel::OXELException: the memory belongs to someone else.
  void resize(int bytes) override;
  void assign(const DataBuffer& other) override;

 private:
  std::uint8_t* data_;
  int size_;
};

// An image over one contiguous buffer of its caller, rows rowStride bytes
// apart. No tiles, no jobs, no locks: rows are copied straight into the
// buffer, or written in place by the source.
class StaticImage : public ImageImp {
 public:
  StaticImage();
  ~StaticImage() override;  // never frees the buffer
  StaticImage(const StaticImage&) = delete;
  StaticImage& operator=(const StaticImage&) = delete;

  void construct(const FileReadDescriptor& file, TileSizeCode tileSize) override;  // nothing
  void construct(RowProviderInterface* source, OrientationCode orientation,
                 TileSizeCode tileSize) override;  // nothing (the source is deleted)
  void construct(void* buffer, int bufferBytes, int rowStride, const Size& size,
                 const DataModel& model) override;
  void construct(const Size& size, const DataModel& model, PixelValue clearColor,
                 TileSizeCode tileSize) override;  // nothing
  void construct(const ImageRep& other) override;  // nothing
  bool isSameImage(const ImageRep& other) const override;
  const Size& getSize() const override { return size_; }
  int getTileCount(int& tilesDown, int& tilesAcross) const override;
  void getTileSize(Size& out) const override;
  DataModel* getDataModel() override { return model_.get(); }
  FileReadDescriptor* getFileReadDescriptor() override { return nullptr; }
  const PixelValue& getClearColor() const override { return clearColor_; }
  void setClearColor(PixelValue color) override;
  bool isConstructed() const override { return buffer_ != nullptr; }
  bool isModified() const override { return false; }
  bool isStatic() const override { return true; }
  void setDataModel(const DataModel& model) override;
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
  bool disableTileLocking(bool) override { return false; }

  int getRegistrationId() const override { return registrationId_; }
  void setRegistrationId(int id) override { registrationId_ = id; }
  void removeContext(int contextId) override;
  void pasteColumns(RowProviderInterface* source, const Offset& origin) override;

  // Rows from the bottom: the first source row goes to row
  // height - 1 - origin.y, each next one a row up (bottom-up bitmaps).
  void pasteBottomUp(RowProviderInterface* source, const Offset& origin, bool transparent);
  int getRowStride() const { return rowStride_; }
  std::uint8_t* getBuffer() const { return buffer_; }

 private:
  // The source in the image's model, cropped to the image (origin moved);
  // null when nothing of it falls inside (the source is then deleted).
  RowProviderInterface* prepareSource(RowProviderInterface* source, Offset& origin,
                                      const char* message);
  // The source in the image's model (code 1 with the message).
  RowProviderInterface* convertSource(RowProviderInterface* source, const char* message);
  // The transparency of a paste; may wrap the source in a key mapper.
  bool prepareTransparency(std::unique_ptr<RowProviderInterface>& source, bool transparent,
                           PixelValue& key) const;
  // One source row into the image row: its runs, the whole row through the
  // copier, or written in place when the row is whole, opaque and unshifted.
  void pasteRow(RowProviderInterface& source, std::uint8_t* target, DataBuffer& row,
                PixelCopier& copier, bool transparent, int x, int width);
  std::uint8_t* rowAt(int y) const {
    return buffer_ + static_cast<std::int64_t>(y) * rowStride_;
  }

  std::uint8_t* buffer_ = nullptr;
  Size size_;
  PixelValue clearColor_{PixelTypeData1};
  std::unique_ptr<DataModel> model_;
  std::int32_t rowStride_ = 0;
  std::int32_t registrationId_ = -1;
  PointerSlotTable contexts_{PointerSlotTable::kNoLimit};
};

// Reads a region of a static image in any orientation code, one stitch per
// delivered row. A code outside 0 to 7 gives a composer with no rows.
class StaticImageRowComposer : public RowProviderInterface {
 public:
  StaticImageRowComposer(StaticImage& image, const Size& size, const Offset& offset,
                         OrientationCode code);
  ~StaticImageRowComposer() override;
  void getNextRow(DataBuffer& out) override;
  int getRowsRemaining() const override { return rowCount_ - delivered_; }
  Size& getSize(Size& out) const override;
  const DataModel* getDataModel() const override;
  bool hasRuns() const override { return false; }
  bool getNextRun(int& start, int& length) override;
  void resetRuns() override {}
  int getRunCount() const override { return 1; }
  int getRowBytes() const override { return rowBytes_; }
  bool isValid() const override { return stitcher_ != nullptr; }

 private:
  StaticImage& image_;
  std::unique_ptr<RowStitcher> stitcher_;
  std::unique_ptr<PixelCopier> pixels_;  // columns of a stride of partial pixels
  bool upwards_ = false;
  Size size_;  // delivered size
  std::int32_t outWidth_ = 0;
  std::int32_t rowCount_ = 0;
  std::int32_t delivered_ = 0;
  std::int32_t line_ = 0;
  std::int32_t step_ = 1;
  std::int32_t start_ = 0;
  std::int32_t rowStride_ = 0;
  std::int32_t rowBytes_ = 0;
};

// The facade's bottom-up paste: only into a constructed static image and
// from a valid source; otherwise nothing happens and the source stays with
// the caller. Answers whether the paste took the source.
bool pasteIntoImageBottomUp(Image* image, RowProviderInterface* source, const Offset& origin,
                            bool transparent);

}  // namespace Oxel
