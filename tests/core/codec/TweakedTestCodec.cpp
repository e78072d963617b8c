/*
 * Wraps what the base test codec opens so that chosen faults show up in row iterators or when a
 * file is reopened. A file passes through wrap into a TweakedFile, its openFrame gives a
 * TweakedFrame, and that frame's createRowIterator hands out null, the inner iterator or a faulty
 * wrapper around it. Files and frames are wrapped whatever the tweaks say. They refer to the
 * codec's own Tweaks and log, so a tweak changed after opening still counts for the next iterator,
 * and the codec has to outlive them. Each wrapper owns its inner object.
 */
#include "core/codec/TweakedTestCodec.h"

#include <cstring>
#include <memory>
#include <new>

#include "oxel/DataBuffer.h"
#include "oxel/Exceptions.h"
#include "oxel/FormatCodecPropertySetIterator.h"
#include "oxel/ReadImageFileFrameInterface.h"
#include "oxel/ReadImageFileInterface.h"
#include "oxel/RowIteratorInterface.h"

using namespace Oxel;

namespace TestCodecs {

namespace {

// A region iterator whose rows are extra bytes longer than the inner one's,
// or whose setRegionStart fails; its deletion is logged.
class WideRows : public SubRegionRowIteratorInterface {
 public:
  WideRows(RowIteratorInterface* inner, int extra, bool regionThrows,
           std::vector<std::string>* log)
      : inner_(inner), region_(dynamic_cast<SubRegionRowIteratorInterface*>(inner)),
        extra_(extra), regionThrows_(regionThrows), log_(log) {}
  ~WideRows() override { log_->push_back("delete wide iterator"); }

  // With an inner row of 12 bytes and 4 extra, callers are told 16, and bytes 12 to 15 hold the
  // filler.
  int getRowBytes() override { return inner_->getRowBytes() + extra_; }
  void readRow(DataBuffer& row) override {
    const int own = inner_->getRowBytes();
    // A caller that sized its buffer to the inner row instead of getRowBytes ends here: the log
    // gets an error and the buffer stays as it was, since nothing throws.
    if (row.getSize() < own + extra_) {
      log_->push_back("error: row buffer of " + std::to_string(row.getSize()) + " bytes");
      return;
    }
    inner_->readRow(row);
    // The filler starts exactly where the inner row ends; with no extra bytes the length is zero
    // and nothing is written.
    std::memset(row.getData() + own, kExtraRowByte, static_cast<std::size_t>(extra_));
  }
  bool nextRow() override { return inner_->nextRow(); }
  int getNumRows() override { return inner_->getNumRows(); }
  int getNumColumns() override { return inner_->getNumColumns(); }
  void start() override { inner_->start(); }
  void finish() override { inner_->finish(); }
  void setFullRegion() override {
    // Without region support in the inner iterator region_ is null: the setters then pass nothing
    // on, and the getters leave the caller's variables as they were.
    if (region_) region_->setFullRegion();
  }
  void setRegionStart(int row, int column) override {
    // The throw comes first, so the inner region is not moved and the fault shows even when the
    // inner iterator has no regions.
    if (regionThrows_) raise<FormatCodecException>("Corrupt image file", 8);
    if (region_) region_->setRegionStart(row, column);
  }
  void getRegionStart(int& row, int& column) override {
    if (region_) region_->getRegionStart(row, column);
  }
  void setRegionEnd(int row, int column) override {
    if (region_) region_->setRegionEnd(row, column);
  }
  void getRegionEnd(int& row, int& column) override {
    if (region_) region_->getRegionEnd(row, column);
  }

 private:
  std::unique_ptr<RowIteratorInterface> inner_;
  SubRegionRowIteratorInterface* region_;
  int extra_;
  bool regionThrows_;
  std::vector<std::string>* log_;
};

// An iterator that fails in start as a decoder's does on damaged data, or in
// finish with the error it is told; its deletion is logged.
class FailingRows : public RowIteratorInterface {
 public:
  // Both switches are copied here, so they are fixed once the iterator exists. The class offers no
  // region interface, even if the inner iterator has one.
  FailingRows(RowIteratorInterface* inner, const Tweaks& tweaks, std::vector<std::string>* log)
      : inner_(inner), startThrows_(tweaks.startThrows), finishThrows_(tweaks.finishThrows),
        log_(log) {}
  ~FailingRows() override { log_->push_back("delete failing iterator"); }

  int getRowBytes() override { return inner_->getRowBytes(); }
  void readRow(DataBuffer& row) override { inner_->readRow(row); }
  bool nextRow() override { return inner_->nextRow(); }
  int getNumRows() override { return inner_->getNumRows(); }
  int getNumColumns() override { return inner_->getNumColumns(); }
  void start() override {
    // Failing before the inner start leaves the inner iterator unstarted.
    if (startThrows_) raise<FormatCodecException>("Corrupt image file", 8);
    inner_->start();
  }
  void finish() override {
    // The inner iterator is finished first, so its own closing work is done before the chosen
    // error leaves; an error of its own would replace the chosen one.
    inner_->finish();
    switch (finishThrows_) {
      case FinishThrows::Nothing:
        return;
      case FinishThrows::LibraryError:
        // raise has to throw here: there is no break, so returning would run on into the next
        // case.
        raise<FormatCodecException>("Corrupt image file", 8);
      case FinishThrows::OutOfMemory:
        throw std::bad_alloc();
      case FinishThrows::HostError:
        // This type derives from nothing, so a handler for std::exception does not catch it.
        throw HostCodecError{42};
    }
  }

 private:
  std::unique_ptr<RowIteratorInterface> inner_;
  bool startThrows_;
  FinishThrows finishThrows_;
  std::vector<std::string>* log_;
};

class TweakedFrame : public ReadImageFileFrameInterface {
 public:
  TweakedFrame(ReadImageFileFrameInterface* inner, const Tweaks& tweaks,
               std::vector<std::string>* log)
      : inner_(inner), tweaks_(tweaks), log_(log) {}

  bool supportsAccess(int access) override { return inner_->supportsAccess(access); }
  int getFrameIndex() override { return inner_->getFrameIndex(); }
  void getSize(int& height, int& width) override { inner_->getSize(height, width); }
  int getDataModelType() override { return inner_->getDataModelType(); }
  DataType getDataType() override { return inner_->getDataType(); }
  int getBitsPerPixel() override { return inner_->getBitsPerPixel(); }
  SampleFormat getSampleFormat() override { return inner_->getSampleFormat(); }
  PackedLayout getPackedLayout() override { return inner_->getPackedLayout(); }
  int getOrientation() override { return inner_->getOrientation(); }
  int getPaletteSize() override { return inner_->getPaletteSize(); }
  void getPalette(int count, std::uint8_t* out) override { inner_->getPalette(count, out); }
  RowIteratorInterface* createRowIterator() override {
    // Null wins over the other iterator tweaks, and the inner frame is not asked for an iterator.
    if (tweaks_.noRowIterator) {
      log_->push_back("createRowIterator answers null");
      return nullptr;
    }
    RowIteratorInterface* rows = inner_->createRowIterator();
    // Only one wrapper is applied, and failing comes before widening: with startThrows set and
    // extraRowBytes at 4, the rows keep their inner length and regionThrows has no effect.
    if (tweaks_.startThrows || tweaks_.finishThrows != FinishThrows::Nothing)
      return new FailingRows(rows, tweaks_, log_);
    if (tweaks_.extraRowBytes > 0 || tweaks_.regionThrows)
      return new WideRows(rows, tweaks_.extraRowBytes, tweaks_.regionThrows, log_);
    return rows;
  }
  bool isTiled(int a, int b) override { return inner_->isTiled(a, b); }
  FormatCodecPropertySetIterator* getProperties() override { return inner_->getProperties(); }
  FormatCodecPropertyInterface* getPropertyByName(const StringBuffer& name) override {
    return inner_->getPropertyByName(name);
  }
  FormatCodecPropertyInterface* getProperty(int kind) override {
    return inner_->getProperty(kind);
  }

 private:
  std::unique_ptr<ReadImageFileFrameInterface> inner_;
  const Tweaks& tweaks_;
  std::vector<std::string>* log_;
};

class TweakedFile : public ReadImageFileInterface {
 public:
  TweakedFile(ReadImageFileInterface* inner, const Tweaks& tweaks, std::vector<std::string>* log)
      : inner_(inner), tweaks_(tweaks), log_(log) {}

  ImageFormatCodec* getCodec() override { return inner_->getCodec(); }
  const FileSpecifier* getFileSpecifier() override { return inner_->getFileSpecifier(); }
  int getFileCount() override { return inner_->getFileCount(); }
  FileSpecifier getFileSpecifierAt(int index) override { return inner_->getFileSpecifierAt(index); }
  int getFrameCount() override { return inner_->getFrameCount(); }
  ReadImageFileFrameInterface* openFrame(int index) override {
    ReadImageFileFrameInterface* frame = inner_->openFrame(index);
    return frame ? new TweakedFrame(frame, tweaks_, log_) : nullptr;
  }

 private:
  std::unique_ptr<ReadImageFileInterface> inner_;
  const Tweaks& tweaks_;
  std::vector<std::string>* log_;
};

}  // namespace

TweakedTestCodec::TweakedTestCodec(Tweaks tweaks, CodecSpec spec)
    : TestCodec(std::move(spec)), tweaks_(tweaks) {}

TweakedTestCodec::~TweakedTestCodec() = default;

ReadImageFileInterface* TweakedTestCodec::wrap(ReadImageFileInterface* file) {
  // Takes over the file, and passes a failed open on as null instead of wrapping nothing.
  return file ? new TweakedFile(file, tweaks_, &log()) : nullptr;
}

ReadImageFileInterface* TweakedTestCodec::openReadFile(const FileSpecifier& file,
                                                       RelatedFileResolver* resolver) {
  return wrap(TestCodec::openReadFile(file, resolver));
}

ReadImageFileInterface* TweakedTestCodec::openReadFileNoResolver(const FileSpecifier& file) {
  return wrap(TestCodec::openReadFileNoResolver(file));
}

// Wrapping the base's result again here would stack two wrappers, and 4 extra row bytes would
// become 8.
ReadImageFileInterface* TweakedTestCodec::reopenReadFile(ReadImageFileInterface& other) {
  if (tweaks_.noReopen) {
    log().push_back("reopenReadFile answers null");
    return nullptr;
  }
  // The base reopens through openReadFileNoResolver, which wraps.
  return TestCodec::reopenReadFile(other);
}

}  // namespace TestCodecs
