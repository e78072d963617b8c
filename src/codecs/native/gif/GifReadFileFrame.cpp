/*
 * Presents the GIF's first image as an 8-bit palette frame. Construction opens the decoder, whose
 * header values then answer the size, palette and transparency queries, and reads the correlations
 * using the image size. Pixels do not pass through this decoder: each row iterator is created from
 * the file name instead. Properties are built afresh for each request, from the transparent index
 * and the correlations the frame owns.
 */
#include "codecs/native/gif/GifReadFileFrame.h"

#include <cstring>
#include <memory>

#include "codecs/native/gif/GifPropertySetIterator.h"
#include "codecs/native/gif/GifRowIterator.h"
#include "codecs/native/gif/GifTransparency.h"
#include "oxel/CodecStrings.h"
#include "oxel/CodecTypes.h"
#include "oxel/CorrelationPropertySetIterator.h"
#include "oxel/CorrelationProtocol.h"
#include "oxel/DataModel.h"
#include "oxel/FormatCodecExternalCorrelation.h"
#include "oxel/StringBuffer.h"

namespace {
constexpr int kTransparencyNameString = 5104;
}  // namespace

GifReadFileFrame::GifReadFileFrame(const Oxel::FileSpecifier& image,
                                   CorrelationPropertySetIterator* correlations)
    : correlations_(correlations), image_(image) {
  // The destructor does not run when a constructor throws, so the correlations taken over above
  // are deleted here. The decoder must be opened first, as the correlations need its height and
  // width.
  try {
    decoder_.open(image_);
    if (correlations_)
      Oxel::readExternalCorrelations(*correlations_, decoder_.getHeight(), decoder_.getWidth(),
                                     [](Oxel::FormatCodecExternalCorrelation&) {});
  } catch (...) {
    delete correlations_;
    throw;
  }
}

GifReadFileFrame::~GifReadFileFrame() { delete correlations_; }

bool GifReadFileFrame::supportsAccess(int access) { return access == FrameAccessSequentialRows; }

int GifReadFileFrame::getFrameIndex() { return 1; }

void GifReadFileFrame::getSize(int& height, int& width) {
  height = decoder_.getHeight();
  width = decoder_.getWidth();
}

int GifReadFileFrame::getDataModelType() { return DataModelTypePalette; }

DataType GifReadFileFrame::getDataType() { return DataType8Bit; }

int GifReadFileFrame::getBitsPerPixel() { return 8; }

SampleFormat GifReadFileFrame::getSampleFormat() { return SampleFormatUnsigned; }

PackedLayout GifReadFileFrame::getPackedLayout() { return PackedLayoutNone; }

int GifReadFileFrame::getOrientation() { return 0; }

int GifReadFileFrame::getPaletteSize() { return decoder_.getColorCount(); }

// Copies whole triples, limited to the table in use: a count of 256 on a 16-colour image writes 48
// bytes and leaves the rest of the buffer untouched.
void GifReadFileFrame::getPalette(int count, std::uint8_t* out) {
  if (!out || count <= 0) return;
  const int n = count < decoder_.getColorCount() ? count : decoder_.getColorCount();
  std::memcpy(out, decoder_.getPalette(), static_cast<std::size_t>(3 * n));
}

Oxel::RowIteratorInterface* GifReadFileFrame::createRowIterator() {
  return new GifRowIterator(image_);
}

bool GifReadFileFrame::isTiled(int, int) { return false; }

// Gives a new object on each call, which the receiver must delete. Index 0 is a valid transparent
// colour, so only negative values mean none.
Oxel::FormatCodecPropertyInterface* GifReadFileFrame::makeTransparency() const {
  const int index = decoder_.getTransparentIndex();
  return index >= 0 ? new GifTransparency(index) : nullptr;
}

Oxel::FormatCodecPropertySetIterator* GifReadFileFrame::getProperties() {
  auto set = std::make_unique<GifPropertySetIterator>();
  // Stays the owner after add and deletes the object on return, so the set must not depend on this
  // pointer afterwards.
  std::unique_ptr<Oxel::FormatCodecPropertyInterface> transparency(makeTransparency());
  if (transparency) set->add(transparency.get());
  if (correlations_) Oxel::addValidCorrelations(*correlations_, *set);
  set->reset();
  return set.release();
}

// Transparency is the one property found by name; correlations are reached by kind or through the
// full set.
Oxel::FormatCodecPropertyInterface* GifReadFileFrame::getPropertyByName(
    const Oxel::StringBuffer& name) {
  Oxel::StringBuffer transparencyName;
  loadCodecString(kTransparencyNameString, transparencyName);
  if (!stringBuffersEqual(name, transparencyName)) return nullptr;
  return makeTransparency();
}

Oxel::FormatCodecPropertyInterface* GifReadFileFrame::getProperty(int kind) {
  if (kind == PropertyKindTransparency) return makeTransparency();
  // Without correlations this kind falls through to null, like the unknown kinds.
  if (kind == PropertyKindCorrelation && correlations_)
    return Oxel::cloneFirstValidCorrelation(*correlations_);
  return nullptr;
}
