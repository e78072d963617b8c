/*
 * Delivers a source's rows in a chosen orientation, one for each getNextRow call. Code 0 passes
 * the source's rows straight through; any other code first pastes the whole source into an image,
 * then reads that back through an oriented reader. In both cases input_ is where rows come from,
 * and rowsRemaining_ limits how many are taken.
 */
#include "core/image/Orient.h"

#include <new>

#include "core/image/StaticImage.h"
#include "core/image/TiledImage.h"
#include "oxel/DataBuffer.h"
#include "oxel/DataModel.h"
#include "oxel/Exceptions.h"
#include "oxel/RowProviderInterface.h"

namespace Oxel {

Orient::Orient(RowProviderInterface* source, OrientationCode code) {
  std::unique_ptr<RowProviderInterface> owned(source);
  if (!source) return;
  if (code == 0) {
    // Ownership is released first because the base keeps an accepted input; a refused one is still
    // ours to delete.
    RowProviderInterface* in = owned.release();
    if (!addInput(in)) {
      delete in;
      return;
    }
    input_ = in;
  } else {
    const DataModel* model = owned->getDataModel();
    if (!model) raise<ImageFilterException>("Orient::Orient", 0);
    Size size;
    owned->getSize(size);
    int side = 0, sideDown = 0;
    tileSizeForCode(model->getTileSizeCode(), &side, &sideDown);
    const std::int64_t bytes =
        static_cast<std::int64_t>(owned->getRowBytes()) * (size.height > 0 ? size.height : 0);
    // With a side of 256, a width of 512 passes and 513 does not. The byte count is computed in 64
    // bits so it cannot wrap before the int limit is tested.
    const bool small = side > 0 && static_cast<double>(size.width) / side <= 2.0 &&
                       static_cast<double>(size.height) / side <= 2.0 && bytes > 0 &&
                       bytes <= 0x7FFFFFFF;
    if (small) {
      pixels_.reset(new std::uint8_t[static_cast<std::size_t>(bytes)]());
      auto image = std::make_unique<StaticImage>();
      image->construct(pixels_.get(), static_cast<int>(bytes), owned->getRowBytes(), size,
                       *model);
      image_ = std::move(image);
    } else {
      auto image = std::make_unique<TiledImage>();
      image->constructTemporary(size, *model, PixelValue(model->getPixelType()),
                                kAutomaticTileSize);
      image_ = std::move(image);
    }
    // The source is given up here, so its size, row bytes and model have to be used before this
    // line.
    image_->paste(owned.release(), Offset{0, 0}, false);
    reader_.reset(image_->readOriented(image_->getSize(), Offset{0, 0}, code));
    input_ = reader_.get();
  }
  if (!input_) return;
  Size size;
  // Taken from input_, as the oriented reader's size may differ from the source's.
  input_->getSize(size);
  if (reader_)
    initWithModel(size, *input_->getDataModel());
  else
    init(size);
  rowsRemaining_ = input_->getRowsRemaining();
}

// The reader goes first (a member declared last), then the image and its
// buffer; the base deletes the source of code 0.
Orient::~Orient() = default;

void Orient::getNextRow(DataBuffer& out) {
  // Once the rows run out, the buffer is left untouched.
  if (!input_ || rowsRemaining_ <= 0) return;
  input_->getNextRow(out);
  --rowsRemaining_;
}

bool Orient::isValid() const {
  if (!input_ || !input_->isValid()) return false;
  // With a reader, no input was added to the base, so its check is skipped.
  return reader_ ? true : ImageFilter::isValid();
}

}  // namespace Oxel
