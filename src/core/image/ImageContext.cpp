/*
 * Forwards the public context handle's pixel, row and tile requests to the implementation object
 * it holds. Each call goes through rep() first, which raises when there is no implementation.
 * Bounds, write permission and locking are left to the implementation.
 */
#include "oxel/ImageContext.h"

#include "oxel/Exceptions.h"

namespace Oxel {

// Only a null pointer is caught here. A ThreadSafeContextImp whose image has gone still exists and
// raises the same message and code itself.
ImageContextRep& ImageContext::rep() {
  if (!rep_) raise<ImageContextException>("Invalid implementation. The image has been deleted.", 3);
  return *rep_;
}

PixelType ImageContext::getPixelType() { return rep().getPixelType(); }
void ImageContext::setStrictBounds(bool strict) { rep().setStrictBounds(strict); }
void ImageContext::setOutsideValue(PixelValue value) { rep().setOutsideValue(value); }
int ImageContext::getPixel1(int x, int y) { return rep().getPixel1(x, y); }
std::uint8_t ImageContext::getPixel8(int x, int y) { return rep().getPixel8(x, y); }
std::uint16_t ImageContext::getPixel16(int x, int y) { return rep().getPixel16(x, y); }
std::uint32_t ImageContext::getPixel32(int x, int y) { return rep().getPixel32(x, y); }
std::uint64_t ImageContext::getPixel64(int x, int y) { return rep().getPixel64(x, y); }
// The caller's buffer needs room for 16 bytes.
void ImageContext::getPixel128(std::uint8_t* out, int x, int y) { rep().getPixel128(out, x, y); }
void ImageContext::putPixel1(int x, int y, int bit) { rep().putPixel1(x, y, bit); }
void ImageContext::putPixel8(int x, int y, std::uint8_t value) { rep().putPixel8(x, y, value); }
void ImageContext::putPixel16(int x, int y, std::uint16_t value) { rep().putPixel16(x, y, value); }
void ImageContext::putPixel32(int x, int y, std::uint32_t value) { rep().putPixel32(x, y, value); }
void ImageContext::putPixel64(int x, int y, std::uint64_t value) { rep().putPixel64(x, y, value); }
void ImageContext::putPixel128(int x, int y, const std::uint8_t* value) {
  rep().putPixel128(x, y, value);
}
void ImageContext::flush() { rep().flush(); }
void ImageContext::getPixel(PixelValue& out, int x, int y) { rep().getPixel(out, x, y); }
// ThreadSafeContextImp takes the width from the context's pixel type, not from the tag of the
// value passed in.
void ImageContext::putPixel(int x, int y, PixelValue value) { rep().putPixel(x, y, value); }
// Row calls take the row before the column, while the single-pixel calls take x before y.
void ImageContext::readRow(int row, int column, int count, void* destination) {
  rep().readRow(row, column, count, destination);
}
void ImageContext::writeRow(int row, int column, int count, const void* source) {
  rep().writeRow(row, column, count, source);
}
void ImageContext::fillRow(int row, int column, int count, PixelValue value) {
  rep().fillRow(row, column, count, value);
}
// With a tiled image the pointer leads to a copy of the tile, which lasts until releaseTile, a
// successful commitTile or the end of the context.
bool ImageContext::acquireTile(int tileRow, int tileColumn, void** pixels) {
  return rep().acquireTile(tileRow, tileColumn, pixels);
}
void ImageContext::releaseTile() { rep().releaseTile(); }
// In ThreadSafeContextImp this also answers true when no tile is acquired.
bool ImageContext::commitTile() { return rep().commitTile(); }
bool ImageContext::isTileAllocated(int tileRow, int tileColumn) {
  return rep().isTileAllocated(tileRow, tileColumn);
}

}  // namespace Oxel
