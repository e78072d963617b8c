#pragma once

#include <cstdint>

#include "oxel/Export.h"
#include "oxel/HeapOperators.h"
#include "oxel/PixelTypes.h"

namespace Oxel {

// The implementation interface of an image context: random access to the
// pixels of a region of an image, in slot order.
class OXEL_API ImageContextRep {
 public:
  virtual ~ImageContextRep();
  virtual PixelType getPixelType() = 0;
  virtual void setStrictBounds(bool strict) = 0;
  virtual void setOutsideValue(PixelValue value) = 0;
  virtual int getPixel1(int x, int y) = 0;
  virtual std::uint8_t getPixel8(int x, int y) = 0;
  virtual std::uint16_t getPixel16(int x, int y) = 0;
  virtual std::uint32_t getPixel32(int x, int y) = 0;
  virtual std::uint64_t getPixel64(int x, int y) = 0;
  virtual void getPixel128(std::uint8_t* out, int x, int y) = 0;  // 16 bytes
  virtual void putPixel1(int x, int y, int bit) = 0;
  virtual void putPixel8(int x, int y, std::uint8_t value) = 0;
  virtual void putPixel16(int x, int y, std::uint16_t value) = 0;
  virtual void putPixel32(int x, int y, std::uint32_t value) = 0;
  virtual void putPixel64(int x, int y, std::uint64_t value) = 0;
  virtual void putPixel128(int x, int y, const std::uint8_t* value) = 0;  // 16 bytes
  // Writes modified tile copies back and drops every copy.
  virtual void flush() = 0;
  virtual void getPixel(PixelValue& out, int x, int y) = 0;
  virtual void putPixel(int x, int y, PixelValue value) = 0;
  virtual void readRow(int row, int column, int count, void* destination) = 0;
  virtual void writeRow(int row, int column, int count, const void* source) = 0;
  virtual void fillRow(int row, int column, int count, PixelValue value) = 0;
  virtual bool acquireTile(int tileRow, int tileColumn, void** pixels) = 0;
  virtual void releaseTile() = 0;
  virtual bool commitTile() = 0;
  virtual bool isTileAllocated(int tileRow, int tileColumn) = 0;
};

class ImageContext;
OXEL_API ImageContextRep* getHandleImp(const ImageContext& handle);

// A handle owning one context implementation; each operation forwards to it.
// A handle made for an image that offers no context is empty: isConstructed
// answers false and every forwarded operation throws ImageContextException
// code 3. Destroying the handle destroys the implementation and never throws.
class OXEL_API ImageContext : public HeapOperators {
 public:
  explicit ImageContext(ImageContextRep* rep) : rep_(rep) {}
  ~ImageContext();
  ImageContext(const ImageContext&) = delete;
  ImageContext& operator=(const ImageContext&) = delete;

  bool isConstructed() const { return rep_ != nullptr; }

  PixelType getPixelType();
  void setStrictBounds(bool strict);
  void setOutsideValue(PixelValue value);
  int getPixel1(int x, int y);
  std::uint8_t getPixel8(int x, int y);
  std::uint16_t getPixel16(int x, int y);
  std::uint32_t getPixel32(int x, int y);
  std::uint64_t getPixel64(int x, int y);
  void getPixel128(std::uint8_t* out, int x, int y);  // 16 bytes
  void putPixel1(int x, int y, int bit);
  void putPixel8(int x, int y, std::uint8_t value);
  void putPixel16(int x, int y, std::uint16_t value);
  void putPixel32(int x, int y, std::uint32_t value);
  void putPixel64(int x, int y, std::uint64_t value);
  void putPixel128(int x, int y, const std::uint8_t* value);  // 16 bytes
  void flush();
  void getPixel(PixelValue& out, int x, int y);
  void putPixel(int x, int y, PixelValue value);
  void readRow(int row, int column, int count, void* destination);
  void writeRow(int row, int column, int count, const void* source);
  void fillRow(int row, int column, int count, PixelValue value);
  bool acquireTile(int tileRow, int tileColumn, void** pixels);
  void releaseTile();
  bool commitTile();
  bool isTileAllocated(int tileRow, int tileColumn);

 private:
  friend ImageContextRep* getHandleImp(const ImageContext& handle);
  // The implementation, or ImageContextException code 3 when there is none.
  ImageContextRep& rep();
  ImageContextRep* rep_;
};

}  // namespace Oxel
