/*
 * Implements an image codec that works from descriptions held in memory in place of real files,
 * and records what its callers do. A path is looked up among the registered file specs; a match
 * leads to a read file, which opens frames, which create row iterators that cut their rows out of
 * given or generated pixels. Writing runs the other way: a write frame notes the settings it
 * receives, and the write file pulls rows from an iterator into a stored image and, if there is
 * one, a stream. Files, frames and iterators append to the codec's single log, so the codec must
 * outlive them.
 */
#include "core/codec/TestCodec.h"

#include <algorithm>
#include <cstring>

#include "oxel/ComponentVersionRecord.h"
#include "oxel/DataBuffer.h"
#include "oxel/DirectTileReadInterface.h"
#include "oxel/Exceptions.h"
#include "oxel/FormatCodecPropertySetIterator.h"
#include "oxel/Geometry.h"
#include "oxel/ReadImageFileFrameInterface.h"
#include "oxel/ReadImageFileInterface.h"
#include "oxel/RowIteratorInterface.h"
#include "oxel/SubSamplingInterface.h"
#include "oxel/WriteImageFileFrameInterface.h"
#include "oxel/WriteImageFileInterface.h"

using namespace Oxel;

namespace TestCodecs {

// Rounds up to whole bytes and adds no further alignment: 10 columns of 1 bit take (10 + 7) / 8 =
// 2 bytes, 3 columns of 24 bits take 9. The product is formed in long long so that wide rows do
// not overflow int.
int packedRowBytes(int columns, DataType type) {
  return static_cast<int>((static_cast<long long>(columns) * bitsPerPixelForDataType(type) + 7) /
                          8);
}

// The distance between stored rows, based on the full frame width. An iterator's own row bytes can
// be smaller, when a region or a sampled size narrows the output.
int rowBytesOf(const FrameSpec& frame) { return packedRowBytes(frame.width, frame.dataType); }

// Makes bytes that a test can predict without stored pixels: row 2, byte 5 gives 32 + 15 + 1 = 48.
// The cast keeps the low eight bits, so the pattern repeats every 16 rows.
std::uint8_t patternByte(int row, int byteIndex) {
  return static_cast<std::uint8_t>(row * 16 + byteIndex * 3 + 1);
}

// The result has exactly row bytes times height bytes, which the row and tile readers rely on when
// they index into it. Pixel data that is too long is cut by the same resize that pads short data.
std::vector<std::uint8_t> storedPixels(const FrameSpec& frame) {
  const int rowBytes = rowBytesOf(frame);
  const std::size_t size = static_cast<std::size_t>(rowBytes) * std::max(frame.height, 0);
  if (!frame.pixels.empty()) {
    std::vector<std::uint8_t> pixels = frame.pixels;
    pixels.resize(size);  // short pixel data reads as zeros
    return pixels;
  }
  std::vector<std::uint8_t> pixels(size);
  for (int r = 0; r < frame.height; ++r)
    for (int b = 0; b < rowBytes; ++b)
      pixels[static_cast<std::size_t>(r) * rowBytes + b] = patternByte(r, b);
  return pixels;
}

// The buffer length is in bytes and includes the terminating zero unit: a path of two characters
// gives 2 * 2 + 2 = 6.
FileSpecifier pathOf(const std::u16string& path) {
  return FileSpecifier(
      StringBuffer(static_cast<int>(2 * path.size() + 2), path.c_str(), StringEncodingUtf16),
      FileSpecifierPath);
}

namespace {

// Undoes pathOf so the text can serve as a key: 6 bytes give three units, and dropping the
// trailing zero leaves the two characters. Without that step, no lookup would match. Names that
// are not UTF-16, or have no data, give an empty text.
std::u16string pathText(const FileSpecifier& file) {
  const StringBuffer& name = file.getName();
  if (name.getEncoding() != StringEncodingUtf16 || name.getLength() < 2 || !name.getData())
    return {};
  std::u16string text(static_cast<const char16_t*>(name.getData()),
                      static_cast<std::size_t>(name.getLength() / 2));
  while (!text.empty() && text.back() == u'\0') text.pop_back();
  return text;
}

// For log entries only. ASCII paths come through unchanged, while a unit that does not fit a char
// loses its upper bits.
std::string narrow(const std::u16string& s) { return std::string(s.begin(), s.end()); }

// A clone of the first property of that kind, or null.
FormatCodecPropertyInterface* cloneProperty(const PropertyList& list, int kind) {
  for (const auto& p : list)
    if (p->getKind() == kind) return p->clone();
  return nullptr;
}

// A clone of the first property of that name, or null.
FormatCodecPropertyInterface* cloneProperty(const PropertyList& list, const StringBuffer& name) {
  for (const auto& p : list)
    if (stringBuffersEqual(p->getName(), name)) return p->clone();
  return nullptr;
}

// The iterator stores clones, so it stays valid when the list changes or goes away. The caller
// owns it.
FormatCodecPropertySetIterator* iteratorOver(const PropertyList& list) {
  auto* it = new FormatCodecPropertySetIterator();
  for (const auto& p : list) it->add(p.get());
  return it;
}

// Copies columns [column, column + count) of a stored row, each source column
// chosen by pick(i), into out, packed as the frame stores pixels.
template <class Pick>
void copyPixels(const std::uint8_t* row, DataType type, int count, Pick pick, std::uint8_t* out) {
  const int bits = bitsPerPixelForDataType(type);
  if (bits == 1) {
    // The loop only sets bits, so the output has to start at zero. Pixels run from the high bit
    // down: column 10 is in byte 1 under the mask 0x80 >> 2 = 0x20.
    std::memset(out, 0, static_cast<std::size_t>((count + 7) / 8));
    for (int i = 0; i < count; ++i) {
      const int c = pick(i);
      if (row[c / 8] & (0x80 >> (c % 8))) out[i / 8] |= static_cast<std::uint8_t>(0x80 >> (i % 8));
    }
    return;
  }
  // This branch needs pixels of whole bytes, for example 3 bytes for 24 bits.
  const int bytes = bits / 8;
  for (int i = 0; i < count; ++i)
    std::memcpy(out + static_cast<std::size_t>(i) * bytes,
                row + static_cast<std::size_t>(pick(i)) * bytes, static_cast<std::size_t>(bytes));
}

// The state of every row iterator kind: region, sampled size and cursor.
class RowCursor {
 public:
  // Copies the frame and its pixels, so the iterator does not depend on the frame that created it.
  // The log is only borrowed.
  RowCursor(const FrameSpec& frame, std::vector<std::string>* log)
      : frame_(frame), pixels_(storedPixels(frame)), log_(log) {
    setFullRegion();
  }

  int getRowBytes() const { return packedRowBytes(getNumColumns(), frame_.dataType); }
  // A sampled size, when set, takes the place of the region size as the number of rows delivered;
  // the same holds for columns.
  int getNumRows() const { return sampled_.height > 0 ? sampled_.height : regionRows(); }
  int getNumColumns() const { return sampled_.width > 0 ? sampled_.width : regionColumns(); }

  // Goes back to the first row but keeps region and sampled size, so the same selection can be
  // read again.
  void start() {
    log_->push_back("start");
    started_ = true;
    row_ = 0;
  }
  void finish() { log_->push_back("finish"); }

  // Reads the current row without advancing, so a repeated call gives the same row until nextRow
  // moves on. Misuse is logged with an "error:" prefix and leaves the buffer untouched.
  void readRow(DataBuffer& out) {
    log_->push_back("readRow " + std::to_string(row_));
    // Besides wrong use, this catches an empty region: with no rows, row 0 is already past the
    // end, and the division by the row count below is never reached.
    if (!started_ || row_ >= getNumRows()) {
      log_->push_back("error: readRow outside the rows");
      return;
    }
    const int bytes = getRowBytes();
    if (out.getSize() < bytes) {
      log_->push_back("error: row buffer of " + std::to_string(out.getSize()) + " bytes");
      return;
    }
    // Spreads the output rows evenly over the region. With 10 region rows sampled to 4, rows 0 to
    // 3 come from 0, 2, 5 and 7; without sampling, the mapping is one to one. Columns are chosen
    // by the same formula.
    const int sourceRow = startRow_ + static_cast<int>(static_cast<long long>(row_) *
                                                       regionRows() / getNumRows());
    const std::uint8_t* row =
        pixels_.data() + static_cast<std::size_t>(sourceRow) * rowBytesOf(frame_);
    const int columns = getNumColumns();
    const int first = startColumn_;
    const int span = regionColumns();
    copyPixels(row, frame_.dataType, columns,
               [&](int i) { return first + static_cast<int>(static_cast<long long>(i) * span /
                                                            columns); },
               out.getData());
  }

  // Asking to move beyond the last row counts as an error in the log, so callers have to stop by
  // the row count and not by waiting for false.
  bool nextRow() {
    log_->push_back("nextRow");
    if (row_ + 1 >= getNumRows()) {
      log_->push_back("error: nextRow past the last row");
      return false;
    }
    ++row_;
    return true;
  }

  // The end row and column are inclusive: a height of 5 gives end row 4, and 4 - 0 + 1 = 5 rows.
  // An empty frame gets end -1 and therefore no rows.
  void setFullRegion() {
    startRow_ = startColumn_ = 0;
    endRow_ = frame_.height - 1;
    endColumn_ = frame_.width - 1;
  }
  // Start and end are clamped to the frame but not to each other, so they can be set in either
  // order. A start beyond the end makes the region empty.
  void setRegionStart(int row, int column) {
    startRow_ = clampRow(row);
    startColumn_ = clampColumn(column);
  }
  void getRegionStart(int& row, int& column) const {
    row = startRow_;
    column = startColumn_;
  }
  void setRegionEnd(int row, int column) {
    endRow_ = clampRow(row);
    endColumn_ = clampColumn(column);
  }
  void getRegionEnd(int& row, int& column) const {
    row = endRow_;
    column = endColumn_;
  }
  // Null, or a size with either dimension below 1, switches sampling off and returns to the
  // region's own size.
  void setSampledSize(const Size* size) {
    sampled_ = size && size->width > 0 && size->height > 0 ? *size : Size{};
  }

 private:
  // std::clamp requires an upper bound that is not below the lower one; the inner max provides
  // this for a frame without rows.
  int clampRow(int row) const { return std::clamp(row, 0, std::max(frame_.height - 1, 0)); }
  int clampColumn(int column) const { return std::clamp(column, 0, std::max(frame_.width - 1, 0)); }
  int regionRows() const { return std::max(endRow_ - startRow_ + 1, 0); }
  int regionColumns() const { return std::max(endColumn_ - startColumn_ + 1, 0); }

  FrameSpec frame_;
  std::vector<std::uint8_t> pixels_;
  std::vector<std::string>* log_;
  int startRow_ = 0, startColumn_ = 0, endRow_ = 0, endColumn_ = 0;
  Size sampled_;
  int row_ = 0;
  bool started_ = false;
};

// The iterator classes derive from different interfaces that share these functions, so the
// forwarding is pasted into each. A class using it needs a RowCursor member named c_.
#define TEST_CODEC_FORWARD_ROWS                                           \
  int getRowBytes() override { return c_.getRowBytes(); }                 \
  void readRow(DataBuffer& row) override { c_.readRow(row); }             \
  bool nextRow() override { return c_.nextRow(); }                        \
  int getNumRows() override { return c_.getNumRows(); }                   \
  int getNumColumns() override { return c_.getNumColumns(); }             \
  void start() override { c_.start(); }                                   \
  void finish() override { c_.finish(); }

#define TEST_CODEC_FORWARD_REGION                                                          \
  void setFullRegion() override { c_.setFullRegion(); }                                    \
  void setRegionStart(int row, int column) override { c_.setRegionStart(row, column); }    \
  void getRegionStart(int& row, int& column) override { c_.getRegionStart(row, column); }  \
  void setRegionEnd(int row, int column) override { c_.setRegionEnd(row, column); }        \
  void getRegionEnd(int& row, int& column) override { c_.getRegionEnd(row, column); }

// Offers no region calls, so its cursor keeps the full region set at construction.
class PlainRows : public RowIteratorInterface {
 public:
  PlainRows(const FrameSpec& f, std::vector<std::string>* log) : c_(f, log) {}
  TEST_CODEC_FORWARD_ROWS
 private:
  RowCursor c_;
};

class RegionRows : public SubRegionRowIteratorInterface {
 public:
  RegionRows(const FrameSpec& f, std::vector<std::string>* log) : c_(f, log) {}
  TEST_CODEC_FORWARD_ROWS
  TEST_CODEC_FORWARD_REGION
 private:
  RowCursor c_;
};

// Region and sampling combine: the sampled size is taken from the current region, not from the
// whole frame.
class SampledRows : public SubSamplingRowIteratorInterface {
 public:
  SampledRows(const FrameSpec& f, std::vector<std::string>* log) : c_(f, log) {}
  TEST_CODEC_FORWARD_ROWS
  TEST_CODEC_FORWARD_REGION
  void setSampledSize(const Size* size) override { c_.setSampledSize(size); }
 private:
  RowCursor c_;
};

class ReadFrame : public ReadImageFileFrameInterface {
 public:
  ReadFrame(const FrameSpec& spec, int index, std::vector<std::string>* log)
      : spec_(spec), index_(index), log_(log) {}
  // Leaves a trace in the log, so a test can tell whether and when the frame was deleted.
  ~ReadFrame() override { log_->push_back("delete frame " + std::to_string(index_)); }

  bool supportsAccess(int access) override {
    switch (access) {
      case FrameAccessSequentialRows: return true;
      case FrameAccessDirectTiles: return spec_.directTileSide > 0;
      // Iterators with sub-sampling also accept regions, so only the plain kind answers no.
      case FrameAccessSubRegions: return spec_.rows != RowKind::Plain;
      case FrameAccessCheapRereads: return spec_.cheapRereads;
      default: return false;
    }
  }
  int getFrameIndex() override { return index_; }
  // Height comes first here, whereas canWrite takes the width first.
  void getSize(int& height, int& width) override {
    height = spec_.height;
    width = spec_.width;
  }
  int getDataModelType() override { return spec_.dataModelType; }
  DataType getDataType() override { return spec_.dataType; }
  int getBitsPerPixel() override { return spec_.bitsPerPixel; }
  SampleFormat getSampleFormat() override { return spec_.sampleFormat; }
  PackedLayout getPackedLayout() override { return spec_.packedLayout; }
  int getOrientation() override { return spec_.orientation; }
  int getPaletteSize() override { return static_cast<int>(spec_.palette.size() / 3); }
  // Copies at most the entries that exist: asking for 5 of 2 writes 6 bytes and leaves the rest of
  // the buffer alone. The log keeps the count as requested.
  void getPalette(int count, std::uint8_t* out) override {
    log_->push_back("getPalette " + std::to_string(count));
    const int n = std::clamp(count, 0, getPaletteSize());
    std::memcpy(out, spec_.palette.data(), static_cast<std::size_t>(3 * n));
  }
  // The caller owns the iterator, which has its own copy of the frame description.
  RowIteratorInterface* createRowIterator() override {
    log_->push_back("createRowIterator");
    switch (spec_.rows) {
      case RowKind::Plain: return new PlainRows(spec_, log_);
      case RowKind::SubRegion: return new RegionRows(spec_, log_);
      case RowKind::SubSampling: return new SampledRows(spec_, log_);
    }
    return nullptr;
  }
  bool isTiled(int, int) override { return spec_.directTileSide > 0; }
  FormatCodecPropertySetIterator* getProperties() override {
    return iteratorOver(spec_.properties);
  }
  FormatCodecPropertyInterface* getPropertyByName(const StringBuffer& name) override {
    return cloneProperty(spec_.properties, name);
  }
  FormatCodecPropertyInterface* getProperty(int kind) override {
    return cloneProperty(spec_.properties, kind);
  }

  // The direct-tile mix-in's work: one tile of side tileSide, zero outside the frame.
  bool readTileInto(int tileRow, int tileColumn, std::uint8_t* buffer) {
    log_->push_back("readTile " + std::to_string(tileRow) + " " + std::to_string(tileColumn));
    const int side = spec_.directTileSide;
    const int tileRowBytes = packedRowBytes(side, spec_.dataType);
    // Cleared before the range check, so a refused tile leaves zeros in the buffer too. The buffer
    // must hold tile row bytes times side.
    std::memset(buffer, 0, static_cast<std::size_t>(tileRowBytes) * side);
    // A tile is refused when its first row or column is outside the frame. With width 100 and side
    // 64, column 1 starts at 64 and is valid, while column 2 would start at 128.
    if (side <= 0 || tileRow < 0 || tileColumn < 0 ||
        static_cast<long long>(tileRow) * side >= spec_.height ||
        static_cast<long long>(tileColumn) * side >= spec_.width)
      return false;
    const std::vector<std::uint8_t> pixels = storedPixels(spec_);
    const int first = tileColumn * side;
    // Cuts the last tile at the right edge: for width 100 and side 64, column 1 copies 36 pixels
    // per row. The rest keeps the zeros from above, as do rows below the frame.
    const int count = std::min(side, spec_.width - first);
    for (int r = 0; r < side && tileRow * side + r < spec_.height; ++r) {
      const std::uint8_t* row =
          pixels.data() + static_cast<std::size_t>(tileRow * side + r) * rowBytesOf(spec_);
      copyPixels(row, spec_.dataType, count, [&](int i) { return first + i; },
                 buffer + static_cast<std::size_t>(r) * tileRowBytes);
    }
    return true;
  }

  // The sub-sampling mix-in's work: any size from 1 up to the full one.
  bool subSampledSize(const Size* full, const Size* wanted, Size* achievable, Size* toRequest) {
    if (!full || !wanted || !achievable || !toRequest || wanted->width < 1 || wanted->height < 1)
      return false;
    // Width and height are limited separately, so proportions may change: 50 by 900 wanted from
    // 100 by 200 gives 50 by 200.
    achievable->width = std::min(wanted->width, full->width);
    achievable->height = std::min(wanted->height, full->height);
    *toRequest = *achievable;
    return true;
  }

 protected:
  FrameSpec spec_;
  int index_;
  std::vector<std::string>* log_;
};

// The tile interface is a base of this class and not of ReadFrame, so a frame has it only when its
// description asks for it.
class TiledFrame : public ReadFrame, public DirectTileReadInterface {
 public:
  using ReadFrame::ReadFrame;
  int getTileSize(int) override { return spec_.directTileSide; }
  bool readTile(int tileRow, int tileColumn, std::uint8_t* buffer) override {
    return readTileInto(tileRow, tileColumn, buffer);
  }
};

class SubSampledFrame : public ReadFrame, public SubSamplingInterface {
 public:
  using ReadFrame::ReadFrame;
  bool getSubSampledSize(const Size* full, const Size* wanted, Size* achievable,
                         Size* toRequest) override {
    return subSampledSize(full, wanted, achievable, toRequest);
  }
};

class TiledSubSampledFrame : public ReadFrame,
                             public DirectTileReadInterface,
                             public SubSamplingInterface {
 public:
  using ReadFrame::ReadFrame;
  int getTileSize(int) override { return spec_.directTileSide; }
  bool readTile(int tileRow, int tileColumn, std::uint8_t* buffer) override {
    return readTileInto(tileRow, tileColumn, buffer);
  }
  bool getSubSampledSize(const Size* full, const Size* wanted, Size* achievable,
                         Size* toRequest) override {
    return subSampledSize(full, wanted, achievable, toRequest);
  }
};

class ReadFile : public ReadImageFileInterface {
 public:
  // Keeps copies of the specifier and description, so replacing the registered file later does not
  // affect one already open. The codec is borrowed and is still used in the destructor.
  ReadFile(TestCodec* codec, const FileSpecifier& file, const FileSpec& spec)
      : codec_(codec), file_(file), spec_(spec) {}
  ~ReadFile() override { codec_->log().push_back("delete read file"); }

  ImageFormatCodec* getCodec() override { return codec_; }
  const FileSpecifier* getFileSpecifier() override { return &file_; }
  int getFileCount() override { return 1; }
  FileSpecifier getFileSpecifierAt(int) override { return file_; }
  int getFrameCount() override { return static_cast<int>(spec_.frames.size()); }
  ReadImageFileFrameInterface* openFrame(int index) override {
    codec_->log().push_back("openFrame " + std::to_string(index));
    if (index < 0 || index >= getFrameCount()) return nullptr;
    const FrameSpec& f = spec_.frames[static_cast<std::size_t>(index)];
    std::vector<std::string>* log = &codec_->log();
    // The combined case has to be tested first; either of the next two tests would also match it,
    // and one interface would be lost.
    if (f.directTileSide > 0 && f.subSampling) return new TiledSubSampledFrame(f, index, log);
    if (f.directTileSide > 0) return new TiledFrame(f, index, log);
    if (f.subSampling) return new SubSampledFrame(f, index, log);
    return new ReadFrame(f, index, log);
  }

 private:
  TestCodec* codec_;
  FileSpecifier file_;
  FileSpec spec_;
};

// Records the settings as text in call order. writeFrame later copies that list and the properties
// into the written image, so they can be checked after the frame is gone.
class WriteFrame : public WriteImageFileFrameInterface {
 public:
  explicit WriteFrame(const CodecSpec& spec) : spec_(spec) {}

  void setSize(int height, int width) override {
    note("setSize " + std::to_string(height) + " " + std::to_string(width));
    // The last call decides: a later size with a zero or negative side makes the frame incomplete
    // again.
    sized_ = height > 0 && width > 0;
  }
  void setDataModelType(int type) override { note("setDataModelType " + std::to_string(type)); }
  void setStorageBits(int bits) override { note("setStorageBits " + std::to_string(bits)); }
  void setBitsPerPixel(int bits) override {
    // Raised before the note, so a refused value does not appear among the recorded calls.
    if (bits < 1 || bits > 64) raise<FormatCodecException>("Invalid Bits Per Pixel", 7);
    note("setBitsPerPixel " + std::to_string(bits));
  }
  void setPaletteSize(int count) override {
    note("setPaletteSize " + std::to_string(count));
    // The note keeps the number as given, while the clamped one decides how many bytes setPalette
    // reads. This call therefore has to come first; without it, the size is 0 and no entry is
    // recorded.
    paletteSize_ = std::clamp(count, 0, 256);
  }
  void setPalette(const std::uint8_t* entries) override {
    std::string text = "setPalette";
    // Each entry has three bytes, so a palette of 2 adds six numbers to the text. Null entries add
    // none.
    for (int i = 0; entries && i < 3 * paletteSize_; ++i) {
      text += ' ';
      text += std::to_string(entries[i]);
    }
    note(text);
  }
  FormatCodecPropertySetIterator* getProperties() override { return iteratorOver(properties_); }
  FormatCodecPropertyInterface* getPropertyByName(const StringBuffer& name) override {
    return cloneProperty(properties_, name);
  }
  FormatCodecPropertyInterface* getProperty(int kind) override {
    return cloneProperty(properties_, kind);
  }
  bool setProperty(const FormatCodecPropertyInterface& property) override {
    note("setProperty " + std::to_string(property.getKind()));
    // Noted before this test, so a refused property still shows in the calls though it is not
    // stored. Accepted ones are appended without replacing an earlier one of the same kind, and
    // getProperty finds the earliest.
    if (spec_.refusedPropertyKinds.count(property.getKind())) return false;
    properties_.emplace_back(property.clone());
    return true;
  }
  void clearProperties() override {
    note("clearProperties");
    properties_.clear();
  }
  bool hasRequiredAttributes() override { return spec_.requiredAttributes && sized_; }

  const std::vector<std::string>& calls() const { return calls_; }
  const PropertyList& properties() const { return properties_; }

 private:
  void note(std::string call) { calls_.push_back(std::move(call)); }
  CodecSpec spec_;
  std::vector<std::string> calls_;
  PropertyList properties_;
  int paletteSize_ = 0;
  bool sized_ = false;
};

class WriteFile : public WriteImageFileInterface {
 public:
  WriteFile(TestCodec* codec, DataStreamInterface* stream) : codec_(codec), stream_(stream) {}
  ~WriteFile() override { codec_->log().push_back("delete write file"); }

  WriteImageFileFrameInterface* createFrame() override { return new WriteFrame(codec_->spec()); }
  ImageFormatCodec* getCodec() override { return codec_; }
  bool setOutputFile(const FileSpecifier& file) override {
    codec_->log().push_back("setOutputFile");
    // A refused specifier leaves the previous output in place.
    if (file.getKind() != FileSpecifierPath || file.getName().isEmpty()) return false;
    output_ = file;
    return true;
  }
  const FileSpecifier* getFileSpecifier() override { return &output_; }
  int getFileCount() override { return 1; }
  FileSpecifier getFileSpecifierAt(int) override { return output_; }

  int writeFrame(WriteImageFileFrameInterface* frame, RowIteratorInterface* rows) override {
    codec_->log().push_back("writeFrame");
    // The cast gives null for a null frame as well as for one of another class, so a single check
    // covers both.
    auto* mine = dynamic_cast<WriteFrame*>(frame);
    if (!mine) raise<FormatCodecException>("Invalid Frame Attributes", 0);
    if (!mine->hasRequiredAttributes())
      raise<FormatCodecException>("Required Properties Not Set", 1);
    if (!rows || rows->getNumRows() < 1 || rows->getNumColumns() < 1)
      raise<FormatCodecException>("Invalid RowIterator dimensions", 2);
    // Reached only after all the checks, so a call that raises leaves its log entry but no written
    // image.
    WrittenImage image;
    image.output = output_;
    image.frameCalls = mine->calls();
    image.properties = mine->properties();
    const int count = rows->getNumRows();
    // One buffer serves for all rows and is sized before start. At least one byte is asked for,
    // even if the iterator reports none.
    DataBuffer row(std::max(rows->getRowBytes(), 1));
    rows->start();
    for (int r = 0; r < count; ++r) {
      rows->readRow(row);
      // The iterator is asked again for each row; the minimum keeps the copy inside the buffer if
      // it now reports more.
      const int bytes = std::min(rows->getRowBytes(), row.getSize());
      image.rows.emplace_back(row.getData(), row.getData() + bytes);
      if (stream_) stream_->write(bytes, row.getData());
      // Moves on only between rows, so three rows mean two calls and the iterator is never pushed
      // past its end. If it stops early, the rows read so far are kept, the image is marked, and
      // finish still runs.
      if (r + 1 < count && !rows->nextRow()) {
        image.stopped = true;
        break;
      }
    }
    rows->finish();
    codec_->written().push_back(std::move(image));
    return 1;
  }

 private:
  TestCodec* codec_;
  DataStreamInterface* stream_;
  FileSpecifier output_;
};

}  // namespace

TestCodec::TestCodec(CodecSpec spec) : spec_(std::move(spec)) {}
TestCodec::~TestCodec() = default;

// Adding a path a second time replaces its earlier description.
void TestCodec::addFile(const std::u16string& path, FileSpec file) {
  files_[path] = std::move(file);
}

// Counts by prefix, so a short one can match several calls: "openReadFile" also counts the entries
// of openReadFileNoResolver and of the stream variant.
int TestCodec::count(const std::string& prefix) const {
  return static_cast<int>(std::count_if(log_.begin(), log_.end(), [&](const std::string& s) {
    return s.compare(0, prefix.size(), prefix) == 0;
  }));
}

// The numbers come from parsing the version text in the spec, so a test can see how a given text
// is understood. The build number is both an output and the return value.
int TestCodec::getVersion(int& major, int& minor, int& build) {
  const ComponentVersion v = ComponentVersionRecord(spec_.versionRecord.c_str()).parse();
  major = v.major;
  minor = v.minor;
  build = v.build;
  return build;
}

void TestCodec::getApiVersion(int& major, int& minor) {
  major = spec_.apiMajor;
  minor = spec_.apiMinor;
}

int TestCodec::getCapabilities() { return spec_.capabilities; }

bool TestCodec::canCreateFile(const FileSpecifier& file) {
  return (spec_.capabilities & CodecCapabilitiesWrite) && file.getKind() == FileSpecifierPath &&
         !file.getName().isEmpty();
}

bool TestCodec::hasWeakSignature() { return spec_.weakSignature; }
bool TestCodec::referencesOtherFiles() { return false; }
bool TestCodec::getReservedFlag() { return false; }
bool TestCodec::supportsFeature(int) { return false; }

bool TestCodec::supportsProperty(int kind, const StringBuffer*) {
  return spec_.propertyKinds.count(kind) != 0;
}

int TestCodec::getExtensionCount() { return 1; }

bool TestCodec::getExtension(int, StringBuffer& out) {
  out = AsciiStringBuffer("tst");
  return true;
}

bool TestCodec::getName(StringBuffer& out) {
  out = AsciiStringBuffer("TEST");
  return true;
}

bool TestCodec::getDescription(StringBuffer& out) {
  out = AsciiStringBuffer("In-memory test format");
  return true;
}

void TestCodec::getCreditText(StringBuffer& out) { out = AsciiStringBuffer(""); }

// The result points into the codec's own table and is not for the caller to delete. The text form
// of the path is the key, so two specifiers with equal text find the same file.
const FileSpec* TestCodec::findFile(const FileSpecifier& file) const {
  if (file.getKind() != FileSpecifierPath) return nullptr;
  auto it = files_.find(pathText(file));
  return it == files_.end() ? nullptr : &it->second;
}

// Remembers the resolver for the test to inspect but does not call it. An unregistered path is
// answered as not this format, whatever the spec says for other files.
IdentifyResult TestCodec::identify(const FileSpecifier& file, RelatedFileResolver* resolver) {
  lastResolver_ = resolver;
  log_.push_back("identify " + narrow(pathText(file)));
  const FileSpec* spec = findFile(file);
  return spec ? spec->answer : IdentifyResultNotThisFormat;
}

bool TestCodec::canWrite(const DataModel&, int width, int height) {
  return (spec_.capabilities & CodecCapabilitiesWrite) && width > 0 && height > 0;
}

// Shared by the path and stream variants, so the failure chosen in the spec applies to both. The
// caller owns the file returned.
ReadImageFileInterface* TestCodec::open(const FileSpecifier& file, const FileSpec& spec) {
  switch (spec_.openFailure) {
    case OpenFailure::ReturnNull: return nullptr;
    case OpenFailure::Throw: raise<FormatCodecException>("Corrupt image file", 8);
    case OpenFailure::None: break;
  }
  return new ReadFile(this, file, spec);
}

ReadImageFileInterface* TestCodec::openReadFile(const FileSpecifier& file,
                                                RelatedFileResolver* resolver) {
  lastResolver_ = resolver;
  log_.push_back("openReadFile " + narrow(pathText(file)));
  const FileSpec* spec = findFile(file);
  return spec ? open(file, *spec) : nullptr;
}

// Leaves the remembered resolver as it was, unlike openReadFile.
ReadImageFileInterface* TestCodec::openReadFileNoResolver(const FileSpecifier& file) {
  log_.push_back("openReadFileNoResolver " + narrow(pathText(file)));
  const FileSpec* spec = findFile(file);
  return spec ? open(file, *spec) : nullptr;
}

// Logged before the capability check, so refused requests are counted as well. Without a stream,
// rows end up only in the written image.
WriteImageFileInterface* TestCodec::createWriteFile() {
  log_.push_back("createWriteFile");
  if (!(spec_.capabilities & CodecCapabilitiesWrite)) return nullptr;
  return new WriteFile(this, nullptr);
}

// Looks the path up again, so the new file reflects what is registered now. Two log entries
// result, this one and that of openReadFileNoResolver.
ReadImageFileInterface* TestCodec::reopenReadFile(ReadImageFileInterface& other) {
  log_.push_back("reopenReadFile");
  const FileSpecifier* file = other.getFileSpecifier();
  return file ? openReadFileNoResolver(*file) : nullptr;
}

TestStreamingCodec::TestStreamingCodec(CodecSpec spec) : TestCodec(std::move(spec)) {}
TestStreamingCodec::~TestStreamingCodec() = default;

bool TestStreamingCodec::supportsFeature(int feature) {
  return feature == CodecFeatureDataStreams;
}

// Only the first byte is read, to tell an empty stream from a filled one; its value is not looked
// at. Frames come from the prepared stream description, whatever the stream contains.
ReadImageFileInterface* TestStreamingCodec::openReadFile(DataStreamInterface* stream) {
  log().push_back("openReadFile stream");
  if (!stream || !stream->open(DataStreamModeRead)) return nullptr;
  std::uint8_t first = 0;
  int delivered = 0;
  stream->read(1, &first, &delivered);
  if (delivered < 1) return nullptr;
  return open(FileSpecifier(), streamFile_);
}

WriteImageFileInterface* TestStreamingCodec::createWriteFile(DataStreamInterface* stream) {
  log().push_back("createWriteFile stream");
  if (!stream || !(spec().capabilities & CodecCapabilitiesWrite)) return nullptr;
  // The stream is not opened here; it must be ready when writeFrame sends the rows to it.
  return new WriteFile(this, stream);
}

MemoryStream::~MemoryStream() = default;

// Delivers what is left when less remains than was asked: 8 bytes wanted at position 6 of 10 gives
// 4. At or beyond the end it delivers 0 and does not move. The count pointer may be null.
void MemoryStream::read(int bytes, void* destination, int* delivered) {
  const auto size = static_cast<long long>(bytes_.size());
  int n = 0;
  if (bytes > 0 && position_ >= 0 && position_ < size)
    n = static_cast<int>(std::min<long long>(bytes, size - position_));
  if (n > 0) std::memcpy(destination, bytes_.data() + position_, static_cast<std::size_t>(n));
  position_ += n;
  if (delivered) *delivered = n;
}

bool MemoryStream::write(int bytes, const void* source) {
  if (bytes < 0 || position_ < 0) return false;
  const auto end = static_cast<std::size_t>(position_) + static_cast<std::size_t>(bytes);
  // Grows only when needed, so writing in the middle overwrites in place. After a seek beyond the
  // end, the gap becomes zeros: 4 bytes, position 6 and 2 written give 8, with bytes 4 and 5 zero.
  if (bytes_.size() < end) bytes_.resize(end);
  if (bytes > 0) std::memcpy(bytes_.data() + position_, source, static_cast<std::size_t>(bytes));
  position_ = static_cast<long long>(end);
  return true;
}

// Both modes start at the beginning and keep the contents; opening for writing does not empty the
// stream.
bool MemoryStream::open(int mode) {
  if (mode != DataStreamModeRead && mode != DataStreamModeWrite) return false;
  position_ = 0;
  return true;
}

bool MemoryStream::rewind() {
  position_ = 0;
  return true;
}

// Keeps bytes and position, so a test can look at the contents after the stream has been closed.
void MemoryStream::close() {}

int MemoryStream::seek(int offset, int whence) {
  long long base = 0;
  switch (whence) {
    case DataStreamSeekBegin: base = 0; break;
    case DataStreamSeekEnd: base = static_cast<long long>(bytes_.size()); break;
    case DataStreamSeekCurrent: base = position_; break;
    default: return -1;
  }
  const long long target = base + offset;
  // The upper limit keeps the returned position within int. A refused seek leaves the position
  // alone. Targets beyond the end are allowed: from the end of 10 bytes, -2 gives 8 and +5 gives
  // 15.
  if (target < 0 || target > 0x7FFFFFFF) return -1;
  position_ = target;
  return static_cast<int>(position_);
}

}  // namespace TestCodecs
