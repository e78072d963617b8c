/*
 * Shears an image's columns by way of a temporary tiled image. The constructor pastes the input,
 * reads it back transposed through an X shear by the negated factor, pastes that back transposed
 * and adds a reader of the result as input 0. getNextRow then just forwards that reader's rows.
 */
#include <cmath>
#include <limits>
#include <memory>

#include "core/image/TiledImage.h"
#include "oxel/DataModel.h"
#include "transforms/ShearSupport.h"
#include "transforms/Shears.h"

namespace Oxel {

TiledYShear::TiledYShear(RowProviderInterface* input, const double* s, PixelValue fill,
                         bool alphaAware) {
  std::unique_ptr<RowProviderInterface> owned(input);
  const DataModel* inputModel = owned ? owned->getDataModel() : nullptr;
  Size in{};
  if (owned) owned->getSize(in);
  // Summed in double, so the test itself cannot overflow int.
  if (!inputModel || !s || !std::isfinite(*s) || in.width < 1 || in.height < 1 ||
      in.height + std::fabs(*s) * (in.width - 1) > std::numeric_limits<std::int32_t>::max()) {
    ShearSupport::initNotValid(*this);
    return;
  }
  s_ = -*s;
  // Cloned because the model is still needed after the input has been handed to paste.
  const std::unique_ptr<DataModel> model(inputModel->clone());
  if (auto* filter = dynamic_cast<ImageFilter*>(owned.get())) filter->convertPixelValue(fill);
  Size transposed{};
  shearedSize(transposed, in.height, in.width, &s_);
  const Size out{in.width, transposed.width};
  // The input sits at the bottom, below the rows the shear adds: 101 x 50 with s = 0.5 gives out
  // 101 x 100 and placed.y 50.
  const Offset placed{0, out.height - in.height};

  // The clear colour is the fill's bytes in the image's own terms.
  PixelValue clear = fill;
  clear.tag = model->getPixelType();
  image_ = std::make_unique<TiledImage>();
  image_->constructTemporary(out, *model, clear, kAutomaticTileSize);
  image_->paste(owned.release(), placed, false);
  // Columns become rows, sheared, and go back as columns over the whole image.
  XShear* shear =
      createXShear(image_->readOriented(in, placed, 6), &s_, fill, true, alphaAware);
  if (!shear) {
    ShearSupport::initNotValid(*this);
    return;
  }
  image_->pasteOriented(shear, Offset{0, 0}, 6);
  RowProviderInterface* rows = image_->read(out, Offset{0, 0});
  // A refused reader still belongs to this constructor; deleting null is harmless.
  if (!rows || !addInput(rows)) {
    delete rows;
    ShearSupport::initNotValid(*this);
    return;
  }
  initWithModel(out, *model);
  rowsRemaining_ = out.height;
  valid_ = true;
}

TiledYShear::~TiledYShear() = default;

void TiledYShear::getNextRow(DataBuffer& out) {
  // Once the rows run out, or when not valid, out is left untouched.
  if (!valid_ || rowsRemaining_ <= 0) return;
  RowProviderInterface* rows = getInput(0);
  if (out.getSize() < rows->getRowBytes()) out.resize(rows->getRowBytes());
  rows->getNextRow(out);
  --rowsRemaining_;
}

bool TiledYShear::isValid() const { return valid_ && ImageFilter::isValid(); }

}  // namespace Oxel
