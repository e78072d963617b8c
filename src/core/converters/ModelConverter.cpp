/*
 * Carries the shared life cycle of the converters and their helpers for colours and bits. A
 * constructor first calls connect or connectRgb5b, then finish, which reads the connected input's
 * size and sets the row count. Each getNextRow then makes out large enough, has convertRow fill it
 * and counts the row off. An unusable converter keeps a count of 0, so convertRow is not reached.
 */
#include "core/converters/ModelConverter.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "oxel/ColorModels.h"
#include "oxel/RowProviderInterface.h"

namespace Oxel {

ModelConverter::ModelConverter() = default;

ModelConverter::~ModelConverter() = default;

const DataModel* ModelConverter::connect(RowProviderInterface* input, const DataModel* wanted) {
  if (!input) return nullptr;
  RowProviderInterface* added = input;
  const bool connected = wanted ? addInputAs(added, *wanted) : addInput(added);
  if (!connected) {
    delete added;  // refused: still ours, and nobody else will delete it
    return nullptr;
  }
  return added->getDataModel();
}

bool ModelConverter::connectRgb5b(RowProviderInterface* input, PixelType& order,
                                  PackedLayout& layout) {
  const RgbModel5b wanted(PixelTypeBgr, PackedLayout555);
  const DataModel* model = connect(input, &wanted);
  if (!model || model->getDataModelType() != DataModelTypeRgb5b ||
      model->getDataType() != DataType16Bit)
    return false;
  // The connected model decides, not the one asked for, so pixels are decoded in the order and
  // layout they really have.
  order = model->getPixelType();
  layout = model->getPackedLayout();
  return true;
}

void ModelConverter::finish(const DataModel& output, bool usable, bool ownRow) {
  Size size{};
  // After a refused input there is no source to ask, and the size stays zero.
  if (getInputCount() == 1) source().getSize(size);
  // Row arithmetic stays within int for every data type up to this width.
  constexpr int kMaxWidth = (std::numeric_limits<int>::max() - 7) / 8;
  if (size.width < 0 || size.height < 0 || size.width > kMaxWidth) {
    usable = false;
    size = Size{};
  }
  initWithModel(size, output);
  width_ = size.width;
  usable_ = usable;
  // The lines below dereference the input, which is certain to exist only when usable is true.
  if (!usable) return;
  const DataModel* inputModel = source().getDataModel();
  inputRowBytes_ =
      std::max(source().getRowBytes(), rowBytesForDataType(width_, inputModel->getDataType()));
  // An input already partly read limits the count: height 100 with 40 rows left gives 40. Negative
  // counts become 0.
  rowsRemaining_ = std::max(0, std::min(size.height, source().getRowsRemaining()));
  if (ownRow) {
    inputRow_.resize(inputRowBytes_);
    inputRowBytes_ = 0;  // the input never writes into the output row
  }
}

void ModelConverter::getNextRow(DataBuffer& out) {
  // needed covers the longer row: an input row of 12 bytes for an output row of 10 needs 12.
  if (rowsRemaining_ <= 0) return;
  // Where the input writes straight into out, out must hold the input's row too.
  const int needed = std::max(getRowBytes(), inputRowBytes_);
  if (out.getSize() < needed) out.resize(needed);
  convertRow(out);
  --rowsRemaining_;
}

int ModelConverter::getRowsRemaining() const { return rowsRemaining_; }

bool ModelConverter::isValid() const { return usable_ && ImageFilter::isValid(); }

void ModelConverter::convertPixelValue(PixelValue& value) {
  ImageFilter::convertPixelValue(value);
  // Must come second, since the converters decide by the tag that the input chain leaves behind.
  translatePixelValue(value);
}

const std::uint8_t* ModelConverter::readInputRow() {
  source().getNextRow(inputRow_);
  // Fetched after the pull, because an input may enlarge the buffer; the pointer holds only until
  // the next pull.
  return inputRow_.getData();
}

void ModelConverter::bitonalColors(const RgbGrayModel& model, RgbaColor colors[2]) {
  // Alpha fills the top byte: 128 for both values gives 0x80000000 and 0x80ffffff.
  colors[0] = RgbaColor(static_cast<std::uint32_t>(model.getAlpha(0)) << 24);
  colors[1] = RgbaColor(0x00ffffffu | static_cast<std::uint32_t>(model.getAlpha(1)) << 24);
}

void ModelConverter::paletteGray(const RgbPaletteModel& palette, std::uint8_t levels[256],
                                 RgbGrayModel& gray) {
  const RgbaColor* entries = palette.getEntryTable();
  for (int i = 0; i < 256; ++i) levels[i] = luminance(entries[i]);
  // If entries 3 and 7 both have level 90, with alphas 255 and 0, level 90 ends with alpha 0.
  for (int i = 0; i < palette.getEntryCount(); ++i)
    gray.setAlpha(levels[i], static_cast<std::uint8_t>(entries[i].alpha()));
}

RgbaColor ModelConverter::grayColor(const RgbGrayModel& model, int level) {
  return RgbaColor(level, level, level, model.getAlpha(level));
}

void ModelConverter::setPixelValue(PixelValue& value, PixelType tag, std::uint32_t word) {
  // word arrives by value, so callers may compute it from the very payload cleared here.
  std::memset(value.value, 0, sizeof value.value);
  value.tag = tag;
  value.setWord32(word);
}

void ModelConverter::packBits(const std::uint8_t* levels, int width, std::uint8_t* out) {
  const int whole = width & ~7;
  for (int x = 0; x < whole; x += 8) {
    unsigned byte = 0;
    for (int k = 0; k < 8; ++k) byte |= (levels[x + k] >= 128 ? 1u : 0u) << (7 - k);
    out[x >> 3] = static_cast<std::uint8_t>(byte);
  }
  // Skipped for multiples of 8, where out[whole >> 3] would lie past the last byte. With width 10,
  // pixels 8 and 9 go to bits 7 and 6 of out[1].
  if (whole < width) {
    unsigned byte = 0;
    for (int x = whole; x < width; ++x) byte |= (levels[x] >= 128 ? 1u : 0u) << (7 - (x - whole));
    out[whole >> 3] = static_cast<std::uint8_t>(byte);
  }
}

}  // namespace Oxel
