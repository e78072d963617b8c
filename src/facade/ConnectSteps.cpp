/*
 * Finishes a freshly built image with what its file says about transparency, and answers one
 * question about TIFF photometry. probeTransparency fetches the file's transparency property and
 * acts on its type: it scans the pixels for a clear one, copies an alpha table into the image's
 * model, or passes the key colours through keysOf to applyKeys. The changes go straight into the
 * image's own pixels or model. isMinIsBlackTiff reads the descriptor alone and touches no image.
 */
#include "facade/ConnectSteps.h"

#include <cstdint>
#include <memory>
#include <vector>

#include "codecs/tiff/TiffFormatCodec.h"
#include "codecs/tiff/TiffProperties.h"
#include "facade/FacadeRowFilters.h"
#include "oxel/DataBuffer.h"
#include "oxel/DataModel.h"
#include "oxel/FileReadDescriptor.h"
#include "oxel/FormatCodecPropertySetIterator.h"
#include "oxel/FormatCodecTransparency.h"
#include "oxel/Image.h"
#include "oxel/RgbGrayModel.h"
#include "oxel/RgbPaletteModel.h"
#include "oxel/RowProviderInterface.h"
#include "transforms/FacadeModelFilters.h"

namespace {

constexpr int kTableEntries = 256;

bool isTiff(const Oxel::FileReadDescriptor& descriptor) {
  return dynamic_cast<TiffFormatCodec*>(descriptor.getCodec()) != nullptr;
}

// Whether any pixel of the image has alpha 0; reading stops at the first.
bool hasClearPixel(Oxel::ImageImp& image) {
  TestForRgbaTransparency test(image.read(image.getSize(), Offset{0, 0}));
  Oxel::DataBuffer row(test.getRowBytes());
  while (test.getRowsRemaining() > 0) test.getNextRow(row);
  return test.found();
}

// The keys as RGB words; none when the property holds no 24-bit keys.
std::vector<std::uint32_t> keysOf(const Oxel::FormatCodecTransparency& transparency) {
  // A count of 0 or less returns before the cast, which would turn a negative count into a huge
  // vector size.
  const int count = transparency.getEntryCount();
  if (count <= 0) return {};
  std::vector<std::uint32_t> keys(static_cast<std::size_t>(count));
  if (!transparency.getKeysAsRgb32(keys.data())) return {};
  return keys;
}

// The model type decides where transparency can be kept: RGB pixels are rewritten, while the other
// kinds have entries of their model marked and their pixels left alone. An empty key list marks
// nothing in a palette or gray model.
void applyKeys(Oxel::ImageImp& image, const std::vector<std::uint32_t>& keys) {
  Oxel::DataModel* model = image.getDataModel();
  switch (model->getDataModelType()) {
    case DataModelTypeRgb: {
      auto* filter = new OxelFilters::RgbaTransparency(
          image.read(image.getSize(), Offset{0, 0}), static_cast<int>(keys.size()), keys.data());
      image.paste(filter, Offset{0, 0}, false);
      break;
    }
    case DataModelTypePalette: {
      auto* palette = dynamic_cast<Oxel::RgbPaletteModel*>(model);
      if (!palette) break;
      const RgbaColor* entries = palette->getEntryTable();
      for (std::uint32_t key : keys) {
        for (int i = 0; i < kTableEntries; ++i) {
          // The top byte is masked off so alpha plays no part: key 0x000000FF matches entry
          // 0xFF0000FF. The break ends the search for this key, so later entries of the same
          // colour stay as they were.
          if ((entries[i].value & 0xFFFFFFu) == (key & 0xFFFFFFu)) {
            palette->setTransparentEntry(i);
            break;
          }
        }
      }
      break;
    }
    case DataModelTypeGray:
      // A gray key has equal colour bytes, so the low one is enough: 0x808080 marks level 128.
      if (auto* gray = dynamic_cast<Oxel::RgbGrayModel*>(model))
        for (std::uint32_t key : keys) gray->setTransparent(static_cast<int>(key & 0xFF));
      break;
    case DataModelTypeBitonal:
      // The keys are not consulted here; value 0 is marked whatever they hold.
      if (auto* bitonal = dynamic_cast<Oxel::RgbGrayModel*>(model)) bitonal->setTransparent(0);
      break;
    default:
      break;
  }
}

}  // namespace

bool probeTransparency(Oxel::Image& image, const Oxel::FileReadDescriptor& descriptor) {
  Oxel::ImageImp* imp = Oxel::getHandleImp(image);
  if (!imp || !imp->getDataModel()) return false;
  // For TIFF the file's own model is checked, not the image's, since the two can differ in depth
  // once the image is built.
  if (isTiff(descriptor)) {
    const Oxel::DataModel* fileModel = descriptor.getDataModel();
    if (!fileModel || fileModel->getBitsPerPixel() != 32) return false;
  }
  // The property belongs to this function and is freed on return; transparency merely points into
  // it.
  std::unique_ptr<Oxel::FormatCodecPropertyInterface> property(
      descriptor.getPropertyByKind(PropertyKindTransparency));
  const auto* transparency = dynamic_cast<const Oxel::FormatCodecTransparency*>(property.get());
  if (!transparency) return false;
  Oxel::DataModel* model = imp->getDataModel();
  std::uint8_t table[kTableEntries];
  switch (transparency->getType()) {
    case TransparencyAlphaChannel:
      return hasClearPixel(*imp);
    case TransparencyPaletteAlpha:
      // A table is applied when the image's model matches its kind. Otherwise the model is left
      // unchanged, and the answer is still true.
      if (model->getDataModelType() == DataModelTypePalette && transparency->getPaletteAlpha(table))
        if (auto* palette = dynamic_cast<Oxel::RgbPaletteModel*>(model))
          for (int i = 0; i < kTableEntries; ++i) palette->setEntryAlpha(i, table[i]);
      return true;
    case TransparencyGrayAlpha:
      if (model->getDataModelType() == DataModelTypeGray && transparency->getGrayAlpha(table))
        if (auto* gray = dynamic_cast<Oxel::RgbGrayModel*>(model))
          for (int i = 0; i < kTableEntries; ++i) gray->setAlpha(i, table[i]);
      return true;
    case TransparencyKeys:
      applyKeys(*imp, keysOf(*transparency));
      return true;
    default:
      return true;
  }
}

bool isMinIsBlackTiff(const Oxel::FileReadDescriptor& descriptor) {
  if (!isTiff(descriptor)) return false;
  std::unique_ptr<Oxel::FormatCodecPropertySetIterator> properties(descriptor.getProperties());
  if (!properties) return false;
  for (properties->reset(); !properties->isDone(); properties->next()) {
    const auto* photometric =
        dynamic_cast<const TiffPhotometricInterpretation*>(properties->getCurrent());
    properties->releaseCurrent();
    // The first photometric property settles the answer; later ones are not looked at.
    if (photometric) return photometric->isMinIsBlack();
  }
  return false;
}
