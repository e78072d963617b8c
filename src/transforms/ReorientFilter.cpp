/*
 * Turns an image upright by way of a temporary image. For codes 1 to 7 the constructor does the
 * work: it pastes the input into image_ and connects a reader of that image as the filter's input.
 * For code 0 the input itself is connected. getNextRow then just forwards to whichever was
 * connected.
 */
#include "transforms/ReorientFilter.h"

#include "core/image/TiledImage.h"
#include "oxel/DataModel.h"
#include "oxel/Geometry.h"
#include "oxel/Image.h"
#include "oxel/PixelTypes.h"

namespace Oxel {

ReorientFilter::ReorientFilter(RowProviderInterface* input, OrientationCode code) : code_(code) {
  std::unique_ptr<RowProviderInterface> owned(input);
  const DataModel* model = owned ? owned->getDataModel() : nullptr;
  if (!model || code < 0 || code > 7) {
    initWithModel(Size{}, DataModel(SampleFormatUnsigned, DataType8Bit, 8));
    return;
  }
  RowProviderInterface* rows = owned.get();
  if (code == 0) {
    if (!addInput(rows)) {
      initWithModel(Size{}, DataModel(SampleFormatUnsigned, DataType8Bit, 8));
      return;
    }
    owned.release();
  } else {
    Size in{};
    owned->getSize(in);
    const Size size = orientedSize(code, in);
    PixelValue clear(model->getPixelType());
    clear.clear();
    image_ = std::make_unique<TiledImage>();
    // model belongs to the input, so it is used before release hands the input to the paste.
    image_->constructTemporary(size, *model, clear, kAutomaticTileSize);
    image_->pasteOriented(owned.release(), Offset{0, 0}, code);
    std::unique_ptr<RowProviderInterface> upright(image_->read(size, Offset{0, 0}));
    rows = upright.get();
    if (!rows || !addInput(rows)) {
      initWithModel(Size{}, DataModel(SampleFormatUnsigned, DataType8Bit, 8));
      return;
    }
    // Released only once addInput has accepted it; on the refusal path above, upright still
    // deletes the reader.
    upright.release();
  }
  Size out{};
  rows->getSize(out);
  init(out);
  valid_ = true;
}

ReorientFilter::~ReorientFilter() = default;

void ReorientFilter::getNextRow(DataBuffer& out) {
  if (valid_) getInput(0)->getNextRow(out);
}

int ReorientFilter::getRowsRemaining() const { return valid_ ? getInput(0)->getRowsRemaining() : 0; }

bool ReorientFilter::isValid() const { return valid_ && ImageFilter::isValid(); }

}  // namespace Oxel
