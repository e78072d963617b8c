/*
 * Writes one image as a PNG, to a file or to a caller's stream. A frame collects colour type,
 * size, palette and properties; writeFrame has writeHeader turn these into libpng info, sends the
 * header chunks and then feeds the iterator's rows to libpng, one by one or, when interlaced, from
 * a buffer of the whole image. Setting the colour model discards the properties gathered so far
 * and decides which are accepted, so it comes before them. A frame serves one write attempt, a
 * write file one successful write.
 */
#include "codecs/png/PngWriteFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "codecs/common/FormatStreamIo.h"
#include "codecs/common/PropertyLookup.h"
#include "codecs/common/WriteCorrelations.h"
#include "codecs/png/PngProperties.h"
#include "oxel/CorrelationPropertySetIterator.h"
#include "oxel/DataBuffer.h"
#include "oxel/DataModel.h"
#include "oxel/DataStreamInterface.h"
#include "oxel/Exceptions.h"
#include "oxel/FormatCodecExternalCorrelation.h"
#include "oxel/RowIteratorInterface.h"
#include "oxel/StringBuffer.h"
#include "platform/Utf16.h"

namespace {

// Used for the default compression properties and for a compression property from which no level
// can be read.
constexpr int kDefaultLevel = 6;

bool isRgbType(int colourType) {
  return colourType == PNG_COLOR_TYPE_RGB || colourType == PNG_COLOR_TYPE_RGB_ALPHA;
}

// Tells writeHeader whether the fourth byte of 32-bit pixels is alpha to be kept or padding to be
// dropped.
bool holdsAlphaChannelTransparency(const Oxel::FormatCodecPropertySetIterator& set) {
  auto* t = dynamic_cast<const Oxel::FormatCodecTransparency*>(set.findByKind(PropertyKindTransparency));
  return t && t->getType() == TransparencyAlphaChannel;
}

// Walks the set with its own cursor, so any iteration in progress is lost and the caller must
// reset before its own loop. If several interlacing properties are present, the last one to give a
// value decides.
bool interlacingRequested(Oxel::FormatCodecPropertySetIterator& set) {
  bool interlaced = false;
  for (set.reset(); !set.isDone(); set.next()) {
    if (auto* p = dynamic_cast<const PngInterlacing*>(set.getCurrent())) p->getValue(interlaced);
    // Every getCurrent in this loop is paired with a releaseCurrent before the cursor moves on.
    set.releaseCurrent();
  }
  return interlaced;
}

// The level may come from a PngCompression itself or from the selected item of an exclusive set of
// choices. Anything else counts as level 6.
int compressionLevelOf(const Oxel::FormatCodecPropertyInterface& property) {
  if (auto* png = dynamic_cast<const PngCompression*>(&property)) return png->getSelectedLevel();
  if (auto* set = dynamic_cast<const Oxel::FormatCodecExclusivePropertySetInterface*>(&property))
    if (auto* choice = dynamic_cast<const PngCompressionType*>(set->getItem(set->getSelectedIndex())))
      return choice->getLevel();
  return kDefaultLevel;
}

[[noreturn]] void writeFileError() { Oxel::raise<Oxel::FileIOException>("Write file error", 5); }

// Only a regular file is removed after a failed write (never a device).
bool isRegularFile(std::FILE* file) {
  struct stat info;
  return ::fstat(::fileno(file), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

// ---- frame

PngWriteFileFrame::PngWriteFileFrame(CorrelationPropertySetIterator* correlations)
    : properties_(std::make_unique<PngPropertySetIterator>()), correlations_(correlations) {
  // libpng keeps the address of context_ as its error pointer, so the frame must stay at one
  // address as long as png_ lives.
  png_ = png_create_write_struct(PNG_LIBPNG_VER_STRING, &context_, throwCorruptImageFile,
                                 pngSilentWarning);
  if (png_) info_ = png_create_info_struct(png_);
  if (!png_ || !info_) {
    // The destructor does not run when the constructor throws, so the write structure has to be
    // destroyed here.
    if (png_) png_destroy_write_struct(&png_, nullptr);
    throw std::bad_alloc();
  }
  // Chunks libpng refuses (a gamma out of range, one that contradicts sRGB)
  // are left out rather than failing the image.
  png_set_benign_errors(png_, 1);
}

PngWriteFileFrame::~PngWriteFileFrame() { png_destroy_write_struct(&png_, &info_); }

void PngWriteFileFrame::setSize(int height, int width) {
  height_ = height;
  width_ = width;
}

void PngWriteFileFrame::setDataModelType(int type) {
  switch (type) {
    case DataModelTypeRgb:
      // 24 bits means RGB without a fourth byte; any other value provisionally selects RGBA, which
      // setBitsPerPixel or writeHeader may still narrow.
      colourType_ = bitsPerPixel_ == 24 ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA;
      break;
    case DataModelTypePalette:
      colourType_ = PNG_COLOR_TYPE_PALETTE;
      break;
    case DataModelTypeGray:
    case DataModelTypeBitonal:
      colourType_ = PNG_COLOR_TYPE_GRAY;
      break;
    default:
      break;
  }
  // Acceptance in setProperty depends on the colour type, so properties gathered under the former
  // type are dropped. This happens for an unknown type as well, although the colour type then
  // stays as it was.
  properties_ = std::make_unique<PngPropertySetIterator>();
}

void PngWriteFileFrame::setStorageBits(int bits) { storageBits_ = bits; }

void PngWriteFileFrame::setBitsPerPixel(int bits) {
  bitsPerPixel_ = bits;
  // Makes the order of setDataModelType and setBitsPerPixel irrelevant for RGB: a later 24 turns
  // RGBA into RGB, a later 32 turns it back. Grey and palette types are not touched.
  if (isRgbType(colourType_)) {
    if (bits == 24) colourType_ = PNG_COLOR_TYPE_RGB;
    if (bits == 32) colourType_ = PNG_COLOR_TYPE_RGB_ALPHA;
  }
}

// Clamped to 0-256, the range the local entry array in writeHeader can take.
void PngWriteFileFrame::setPaletteSize(int count) { paletteCount_ = count < 0 ? 0 : count > 256 ? 256 : count; }

void PngWriteFileFrame::setPalette(const std::uint8_t* entries) {
  // Copies as many entries as setPaletteSize announced, so the size must be set first; with a size
  // of 0 nothing is copied.
  if (entries) std::memcpy(palette_, entries, static_cast<std::size_t>(3 * paletteCount_));
}

// Builds a new set of defaults plus the correlations, owned by the caller. The properties already
// given to setProperty are not in it.
Oxel::FormatCodecPropertySetIterator* PngWriteFileFrame::getProperties() {
  auto set = std::make_unique<PngPropertySetIterator>();
  buildDefaultPngWriteProperties(png_, info_, *set);
  addEveryCorrelation(correlations_.get(), *set);
  set->reset();
  return set.release();
}

Oxel::FormatCodecPropertyInterface* PngWriteFileFrame::getPropertyByName(const Oxel::StringBuffer& name) {
  // One default instance of each standard property; the match is released to the caller and the
  // others are freed on return.
  std::unique_ptr<Oxel::FormatCodecPropertyInterface> candidates[] = {
      std::make_unique<PngDensity>(), std::make_unique<PngBackground>(),
      std::make_unique<PngTransparency>(PngTransparency::typeForColourType(colourType_)),
      std::make_unique<PngCompression>(kDefaultLevel)};
  for (auto& c : candidates)
    if (stringBuffersEqual(name, c->getName())) return c.release();
  Oxel::StringBuffer customName;
  for (int id = 0; id < PngIdCount; ++id) {
    // An id without a name is skipped, so customName is compared only after it has been filled for
    // this id.
    if (!getPngCustomPropertyName(id, customName) || !stringBuffersEqual(name, customName)) continue;
    switch (id) {
      case PngIdGamma:
        return new PngGamma();
      case PngIdScale:
        return new PngScale();
      case PngIdPageOffset:
        return new PngPageOffset();
      case PngIdSRGB:
        return new PngSRGB();
      case PngIdHistogram:
        return new PngHistogram();
      case PngIdGraySignificantBits:
        return new PngGraySignificantBits();
      case PngIdInterlacing:
        return new PngInterlacing();
      default:
        // The ids not listed above are treated as text properties, which carry their id with them.
        return new PngText(id);
    }
  }
  return nullptr;
}

Oxel::FormatCodecPropertyInterface* PngWriteFileFrame::getProperty(int kind) {
  switch (kind) {
    case PropertyKindCompression:
      return new PngCompression(kDefaultLevel);
    case PropertyKindDensity:
      return new PngDensity();
    case PropertyKindTransparency:
      // The kind of transparency follows the current colour type, so the answer can change after
      // setDataModelType.
      return new PngTransparency(PngTransparency::typeForColourType(colourType_));
    case PropertyKindCorrelation:
      return correlations_ ? cloneFirstOfKind(*correlations_, PropertyKindCorrelation) : nullptr;
    case PropertyKindColor:
      return new PngBackground();
    default:
      return nullptr;
  }
}

// Returns false for a property that does not fit this frame, and the set is then unchanged. The
// colour type must be set beforehand because two of the custom properties are judged by it.
bool PngWriteFileFrame::setProperty(const Oxel::FormatCodecPropertyInterface& property) {
  bool accepted = false;
  if (auto* custom = dynamic_cast<const PngCustomProperty*>(&property)) {
    const int id = custom->getCustomId();
    // Grey significant bits need a grey image, which includes bitonal, and a histogram needs a
    // palette; other custom properties are accepted for every colour type.
    accepted = !(id == PngIdGraySignificantBits && colourType_ != PNG_COLOR_TYPE_GRAY) &&
               !(id == PngIdHistogram && colourType_ != PNG_COLOR_TYPE_PALETTE);
  } else {
    switch (property.getKind()) {
      case PropertyKindCompression:
      case PropertyKindDensity:
      case PropertyKindTransparency:
      case PropertyKindColor:
        accepted = true;
        break;
      case PropertyKindCorrelation:
        // A side file that is to be written: an external correlation with values.
        if (auto* external = dynamic_cast<const Oxel::FormatCodecExternalCorrelation*>(&property))
          accepted = external->isValid();
        break;
      default:
        break;
    }
  }
  if (accepted) properties_->add(&property);
  return accepted;
}

void PngWriteFileFrame::clearProperties() { properties_ = std::make_unique<PngPropertySetIterator>(); }

bool PngWriteFileFrame::hasRequiredAttributes() {
  // -1 marks a colour type that has not been chosen yet.
  return colourType_ != -1 && storageBits_ > 0 && width_ > 0 && height_ > 0;
}

// PNG counts bits per sample, not per pixel: 24 and 32 become 8, while 1, 2, 4 and 8 stay as they
// are.
int PngWriteFileFrame::getBitDepth() const { return bitsPerPixel_ > 8 ? 8 : bitsPerPixel_; }

// Fills the libpng structures and produces no PNG output yet; writeImage sends the chunks
// afterwards. Side files of external correlations, however, are written during this call when
// writeSideFiles is set.
void PngWriteFileFrame::writeHeader(bool writeSideFiles) {
  int colourType = colourType_;
  // 32-bit pixels are stored as RGBA only if an alpha channel transparency was set. Otherwise the
  // file becomes RGB, and writeImage has libpng drop the fourth byte of each pixel.
  if (isRgbType(colourType) && bitsPerPixel_ == 32)
    colourType = holdsAlphaChannelTransparency(*properties_) ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB;
  const int interlace = interlacingRequested(*properties_) ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE;
  // A size that is not positive is passed as 0, which libpng rejects, instead of wrapping to a
  // huge unsigned value.
  const png_uint_32 width = width_ > 0 ? static_cast<png_uint_32>(width_) : 0;
  const png_uint_32 height = height_ > 0 ? static_cast<png_uint_32>(height_) : 0;
  const int bitDepth = getBitDepth();
  png_structp png = png_;
  png_infop info = info_;
  // IHDR comes first because libpng checks the palette and other chunks against the colour type
  // and depth.
  pngCall(png, [&] {
    png_set_IHDR(png, info, width, height, bitDepth, colourType, interlace, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
  });
  if (colourType == PNG_COLOR_TYPE_PALETTE) {
    png_color entries[256];
    for (int i = 0; i < paletteCount_; ++i) {
      entries[i].red = palette_[3 * i];
      entries[i].green = palette_[3 * i + 1];
      entries[i].blue = palette_[3 * i + 2];
    }
    const int count = paletteCount_;
    // libpng copies the entries, so the local array need not outlive this block.
    pngCall(png, [&] { png_set_PLTE(png, info, entries, count); });
  }
  PngPropertySetIterator& set = *properties_;
  // The reset is needed because interlacingRequested has left the cursor at the end.
  for (set.reset(); !set.isDone(); set.next()) {
    Oxel::FormatCodecPropertyInterface* p = set.getCurrent();
    // Custom properties are recognised by class before the kind is looked at, and they write
    // themselves.
    if (auto* custom = dynamic_cast<const PngCustomProperty*>(p)) {
      custom->writeToPng(png, info);
    } else if (p->getKind() == PropertyKindCompression) {
      const int level = compressionLevelOf(*p);
      pngCall(png, [&] { png_set_compression_level(png, level); });
    } else if (auto* density = dynamic_cast<const Oxel::FormatCodecDensity*>(p)) {
      writePngDensity(png, info, *density);
    } else if (auto* transparency = dynamic_cast<const Oxel::FormatCodecTransparency*>(p)) {
      writePngTransparency(png, info, *transparency);
    } else if (auto* colour = dynamic_cast<const Oxel::FormatCodecColorProperty*>(p)) {
      writePngBackground(png, info, *colour);
    } else if (auto* external = dynamic_cast<Oxel::FormatCodecExternalCorrelation*>(p)) {
      if (writeSideFiles && external->isValid()) {
        // Size and depth are supplied just before writing, when the frame's values are final.
        external->setImageSize(height_, width_);
        external->setBitsPerPixel(bitsPerPixel_);
        external->write();
      }
    }
    set.releaseCurrent();
  }
}

// ---- write file

PngWriteFile::PngWriteFile(Oxel::ImageFormatCodec* codec)
    : output_(Oxel::StringBuffer(), FileSpecifierNone), codec_(codec) {}

// The frames of such a write file get no correlations, and writeHeader is told not to write side
// files.
PngWriteFile::PngWriteFile(Oxel::ImageFormatCodec* codec, Oxel::DataStreamInterface* stream)
    : stream_(stream), output_(Oxel::StringBuffer(), FileSpecifierNone), codec_(codec), toStream_(true) {}

PngWriteFile::~PngWriteFile() = default;

Oxel::WriteImageFileFrameInterface* PngWriteFile::createFrame() {
  std::unique_ptr<CorrelationPropertySetIterator> correlations;
  if (!toStream_) correlations = std::make_unique<CorrelationPropertySetIterator>(1, codec_, output_, nullptr);
  auto* frame = new PngWriteFileFrame(correlations.get());
  correlations.release();
  return frame;
}

Oxel::ImageFormatCodec* PngWriteFile::getCodec() { return codec_; }

bool PngWriteFile::setOutputFile(const Oxel::FileSpecifier& file) {
  // Only a path can be opened later; any other kind is refused and the earlier output stays in
  // place.
  if (file.getKind() != FileSpecifierPath) return false;
  output_ = file;
  return true;
}

const Oxel::FileSpecifier* PngWriteFile::getFileSpecifier() { return &output_; }

int PngWriteFile::getFileCount() { return 1; }

Oxel::FileSpecifier PngWriteFile::getFileSpecifierAt(int) { return output_; }

// Writes the image and closes the output whether or not that succeeds. Errors are thrown; the
// return value is 0 both for a finished write and for a repeated call after one.
int PngWriteFile::writeFrame(Oxel::WriteImageFileFrameInterface* frame, Oxel::RowIteratorInterface* rows) {
  if (written_) return 0;
  if (!frame || !rows) Oxel::raise<Oxel::FormatCodecException>("NULL parameter", 0);
  auto* pngFrame = dynamic_cast<PngWriteFileFrame*>(frame);
  // A frame's libpng structures serve a single write, so a frame that has been used is refused, as
  // is one of a foreign class.
  if (!pngFrame || pngFrame->used) Oxel::raise<Oxel::FormatCodecException>("Invalid Frame Attributes", 0);

  std::FILE* file = nullptr;
  std::string path;
  if (!toStream_) {
    path = Platform::utf16ToUtf8(FormatStreamIo::pathOf(output_));
    if (output_.getKind() == FileSpecifierPath && !path.empty()) file = std::fopen(path.c_str(), "w+be");
    // Raised before the frame is marked as used, so the same frame can be tried again with another
    // output file.
    if (!file) Oxel::raise<Oxel::FileIOException>("File Create Error", 5);
  }
  // Determined now because it needs the open descriptor, while the removal happens after fclose.
  const bool removable = file && isRegularFile(file);
  // Set before writing starts: after a failure the libpng structures are half filled, and the
  // frame must not be accepted again.
  pngFrame->used = true;
  try {
    writeImage(*pngFrame, *rows, file);
  } catch (...) {
    if (file) {
      std::fclose(file);
      // Removes the partial image so that no truncated PNG stays behind under the output name.
      if (removable) ::unlink(path.c_str());
    } else if (stream_) {
      stream_->close();
    }
    // A failed write reaches this point as whatever exception libpng's error path produced. The
    // flag in the frame's context tells it apart from a format problem, so it can be reported as a
    // file error.
    if (pngFrame->errorContext().ioFailed) {
      try {
        // Rethrown only to learn its type: a library exception is a heap pointer that must be
        // deleted before another one replaces it.
        throw;
      } catch (Oxel::OXELException* e) {
        delete e;
      } catch (...) {
      }
      writeFileError();
    }
    throw;
  }
  if (file) {
    // Buffered bytes may reach the disk only here, so a full disk can show up after libpng has
    // finished. The two results are taken separately so that the file is closed even when the
    // flush fails.
    const bool flushed = std::fflush(file) == 0;
    const bool closed = std::fclose(file) == 0;
    if (!flushed || !closed) {
      if (removable) ::unlink(path.c_str());
      writeFileError();
    }
  } else if (stream_) {
    stream_->close();
  }
  // Set only once the output is complete; after an error the write file still accepts another
  // frame.
  written_ = true;
  return 0;
}

// Sends header, rows and end chunk through the callbacks for the file or the stream. It leaves
// closing the output to writeFrame, on success and on an exception alike.
void PngWriteFile::writeImage(PngWriteFileFrame& frame, Oxel::RowIteratorInterface& rows, std::FILE* file) {
  frame.writeHeader(!toStream_);
  png_structp png = frame.png();
  png_infop info = frame.info();
  if (file)
    png_set_write_fn(png, file, pngFileWrite, pngFlush);
  else
    png_set_write_fn(png, stream_, pngStreamWrite, pngFlush);
  pngCall(png, [&] { png_write_info(png, info); });

  // Read back from libpng because writeHeader may have stored RGB where the frame itself says
  // RGBA.
  const int colourType = png_get_color_type(png, info);
  const int bitDepth = png_get_bit_depth(png, info);
  const bool interlaced = png_get_interlace_type(png, info) == PNG_INTERLACE_ADAM7;
  int passes = 1;
  // These calls must follow png_write_info, since libpng checks them against the colour type and
  // depth of the header it has written. For RGB the filler setting makes libpng skip every fourth
  // input byte; for bitonal rows the inversion maps their 1 for black to PNG's 0.
  pngCall(png, [&] {
    if (colourType == PNG_COLOR_TYPE_RGB)
      png_set_filler(png, 0, PNG_FILLER_AFTER);
    else if (colourType == PNG_COLOR_TYPE_GRAY && bitDepth == 1)
      png_set_invert_mono(png);
    else if (bitDepth < 8)
      png_set_packing(png);  // one sample per byte in the rows
    if (interlaced) passes = png_set_interlace_handling(png);
  });

  // The rows as libpng takes them, or the iterator's rows when longer.
  const std::uint64_t width = png_get_image_width(png, info);
  const std::uint64_t height = png_get_image_height(png, info);
  // Bytes libpng reads per row before its own packing: a width of 10 gives 40 for RGB and RGBA, 2
  // for bitonal and 10 for the rest.
  std::uint64_t pngRow = colourType == PNG_COLOR_TYPE_RGB || colourType == PNG_COLOR_TYPE_RGB_ALPHA ? width * 4
                         : colourType == PNG_COLOR_TYPE_GRAY && bitDepth == 1                      ? (width + 7) / 8
                                                                                                   : width;
  const int iteratorRow = rows.getRowBytes();
  // The larger size serves both sides: libpng does not read past the buffer and the iterator's row
  // fits whole. With 40 bytes needed and 48 announced the buffer has 48, and libpng ignores the
  // last 8.
  const std::uint64_t rowBytes = iteratorRow > 0 && static_cast<std::uint64_t>(iteratorRow) > pngRow
                                     ? static_cast<std::uint64_t>(iteratorRow)
                                     : pngRow;
  // DataBuffer takes its size as an int, so a longer row is refused before the conversion.
  if (rowBytes > 0x7FFFFFFF) throwCorruptImageFileException();
  Oxel::DataBuffer row(static_cast<int>(rowBytes));
  // If the iterator fills less than a row, libpng reads zeros there and not uninitialised memory.
  std::memset(row.getData(), 0, static_cast<std::size_t>(rowBytes));

  if (!interlaced) {
    rows.start();
    png_bytep data = row.getData();
    for (std::uint64_t r = 0; r < height; ++r) {
      // The iterator already stands on row 0 after start, so it advances before every row but the
      // first.
      if (r > 0) rows.nextRow();
      rows.readRow(row);
      pngCall(png, [&] { png_write_row(png, data); });
    }
    pngCall(png, [&] {
      // Flushes the compressed row data; png_write_end then adds the remaining chunks and IEND.
      png_write_flush(png);
      png_write_end(png, info);
    });
    rows.finish();
    return;
  }

  // Adam7 goes over the image several times while the iterator is read once from top to bottom, so
  // all rows are gathered first, at a stride of rowBytes.
  const std::uint64_t bytes = rowBytes * height;
  // The division reveals a product that wrapped around in 64 bits, which would make the buffer too
  // small for the copies below.
  if (height != 0 && bytes / height != rowBytes) throwCorruptImageFileException();
  std::unique_ptr<std::uint8_t[]> image(new (std::nothrow) std::uint8_t[bytes ? bytes : 1]);
  // Running out of memory for the image is reported like a corrupt image, not as bad_alloc.
  if (!image) throwCorruptImageFileException();
  std::vector<png_bytep> pointers(static_cast<std::size_t>(height));
  rows.start();
  for (std::uint64_t r = 0; r < height; ++r) {
    if (r > 0) rows.nextRow();
    rows.readRow(row);
    pointers[r] = image.get() + r * rowBytes;
    // The row buffer is reused for each row, so its contents are copied to the row's own place.
    std::memcpy(pointers[r], row.getData(), static_cast<std::size_t>(rowBytes));
  }
  // All rows are held here now, so the iterator can release its resources before compression
  // begins.
  rows.finish();
  png_bytepp table = pointers.data();
  const png_uint_32 count = static_cast<png_uint_32>(height);
  // With interlace handling on, libpng expects the full set of rows in each of the 7 passes and
  // picks out the pixels that belong to the pass.
  for (int pass = 0; pass < passes; ++pass) pngCall(png, [&] { png_write_rows(png, table, count); });
  pngCall(png, [&] { png_write_end(png, info); });
}
