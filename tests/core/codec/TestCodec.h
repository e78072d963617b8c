#pragma once

// An in-memory codec for tests of everything that drives codecs (session,
// descriptors, images, paging): files are registered by path with their
// frames; frames deliver their configured pixels through plain, sub-region or
// sub-sampling row iterators and may carry the direct-tile and sub-sampling
// mix-ins; the writer records every call and the rows it pulls. Every call
// the codec's objects receive is noted in the codec's log.
//
//   TestCodecs::TestCodec codec;
//   codec.addFile(u"a.tst", {IdentifyResultThisFormat, {frame}});
//   std::unique_ptr<Oxel::ReadImageFileInterface> file(
//       codec.openReadFileNoResolver(TestCodecs::pathOf(u"a.tst")));

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "oxel/CodecTypes.h"
#include "oxel/DataModel.h"
#include "oxel/DataStreamInterface.h"
#include "oxel/FileSpecifier.h"
#include "oxel/FormatCodecPropertyInterface.h"
#include "oxel/ImageFormatCodec.h"
#include "oxel/ImageFormatCodecStreamingInterface.h"
#include "oxel/PixelTypes.h"

namespace TestCodecs {

using PropertyList = std::vector<std::shared_ptr<const Oxel::FormatCodecPropertyInterface>>;

// Kind of iterator a frame's createRowIterator makes.
enum class RowKind { Plain, SubRegion, SubSampling };

struct FrameSpec {
  int height = 2;
  int width = 3;
  int dataModelType = DataModelTypeGray;
  DataType dataType = DataType8Bit;
  int bitsPerPixel = 8;
  SampleFormat sampleFormat = SampleFormatUnsigned;
  PackedLayout packedLayout = PackedLayoutNone;
  int orientation = 0;
  std::vector<std::uint8_t> palette;  // 3 bytes per entry: red, green, blue
  // height rows of rowBytesOf bytes each (short data reads as zeros); left
  // empty, patternByte fills them.
  std::vector<std::uint8_t> pixels;
  RowKind rows = RowKind::SubRegion;
  int directTileSide = 0;      // above 0: the frame is a DirectTileReadInterface
  bool subSampling = false;    // the frame is a SubSamplingInterface
  bool cheapRereads = false;   // FrameAccessCheapRereads
  PropertyList properties;
};

// Unpadded bytes of a row of that many pixels of that type.
int packedRowBytes(int columns, DataType type);
// Unpadded bytes of one stored row of the frame.
int rowBytesOf(const FrameSpec& frame);
// The byte at (row, byte index) of a frame without explicit pixels.
std::uint8_t patternByte(int row, int byteIndex);
// The frame's stored bytes: its pixels, or the pattern.
std::vector<std::uint8_t> storedPixels(const FrameSpec& frame);

struct FileSpec {
  IdentifyResult answer = IdentifyResultThisFormat;
  std::vector<FrameSpec> frames;
};

enum class OpenFailure { None, ReturnNull, Throw };

struct CodecSpec {
  std::string versionRecord = ",6,0,1,2,103,8,TestFormatCodec,GRANITEHARVESTS";
  int apiMajor = 6;
  int apiMinor = 0;
  int capabilities = CodecCapabilitiesRead | CodecCapabilitiesWrite;
  bool weakSignature = false;
  std::set<int> propertyKinds = {PropertyKindCorrelation};
  OpenFailure openFailure = OpenFailure::None;  // of openReadFile on a known file
  std::set<int> refusedPropertyKinds;            // setProperty answers false
  bool requiredAttributes = true;                // hasRequiredAttributes once sized
};

// What one writeFrame received.
struct WrittenImage {
  Oxel::FileSpecifier output;
  std::vector<std::string> frameCalls;  // "setSize 2 3", "setPalette 16", ...
  PropertyList properties;
  std::vector<std::vector<std::uint8_t>> rows;
  bool stopped = false;  // nextRow answered false
};

// A UTF-16 path specifier with its terminator.
Oxel::FileSpecifier pathOf(const std::u16string& path);

class TestCodec : public Oxel::ImageFormatCodec {
 public:
  explicit TestCodec(CodecSpec spec = {});
  ~TestCodec() override;

  void addFile(const std::u16string& path, FileSpec file);
  const CodecSpec& spec() const { return spec_; }
  CodecSpec& spec() { return spec_; }
  std::vector<std::string>& log() { return log_; }
  std::vector<WrittenImage>& written() { return written_; }
  RelatedFileResolver* lastResolver() const { return lastResolver_; }
  // Counts the log entries that start with prefix.
  int count(const std::string& prefix) const;

  int getVersion(int& major, int& minor, int& build) override;
  void getApiVersion(int& major, int& minor) override;
  int getCapabilities() override;
  bool canCreateFile(const Oxel::FileSpecifier& file) override;
  bool hasWeakSignature() override;
  bool referencesOtherFiles() override;
  bool getReservedFlag() override;
  bool supportsFeature(int feature) override;
  bool supportsProperty(int kind, const Oxel::StringBuffer* name) override;
  int getExtensionCount() override;
  bool getExtension(int index, Oxel::StringBuffer& out) override;
  bool getName(Oxel::StringBuffer& out) override;
  bool getDescription(Oxel::StringBuffer& out) override;
  void getCreditText(Oxel::StringBuffer& out) override;
  IdentifyResult identify(const Oxel::FileSpecifier& file, RelatedFileResolver* resolver) override;
  bool canWrite(const Oxel::DataModel& model, int width, int height) override;
  Oxel::ReadImageFileInterface* openReadFile(const Oxel::FileSpecifier& file,
                                             RelatedFileResolver* resolver) override;
  Oxel::ReadImageFileInterface* openReadFileNoResolver(const Oxel::FileSpecifier& file) override;
  Oxel::WriteImageFileInterface* createWriteFile() override;
  Oxel::ReadImageFileInterface* reopenReadFile(Oxel::ReadImageFileInterface& other) override;

 protected:
  const FileSpec* findFile(const Oxel::FileSpecifier& file) const;
  Oxel::ReadImageFileInterface* open(const Oxel::FileSpecifier& file, const FileSpec& spec);

 private:
  CodecSpec spec_;
  std::map<std::u16string, FileSpec> files_;
  std::vector<std::string> log_;
  std::vector<WrittenImage> written_;
  RelatedFileResolver* lastResolver_ = nullptr;
};

// The same codec over data streams: a stream that opens for reading and holds
// at least one byte reads as the stream file; written rows go to the stream.
class TestStreamingCodec : public TestCodec, public Oxel::ImageFormatCodecStreamingInterface {
 public:
  explicit TestStreamingCodec(CodecSpec spec = {});
  ~TestStreamingCodec() override;

  void setStreamFile(FileSpec file) { streamFile_ = std::move(file); }

  using TestCodec::createWriteFile;
  using TestCodec::openReadFile;
  bool supportsFeature(int feature) override;
  Oxel::ReadImageFileInterface* openReadFile(Oxel::DataStreamInterface* stream) override;
  Oxel::WriteImageFileInterface* createWriteFile(Oxel::DataStreamInterface* stream) override;

 private:
  FileSpec streamFile_;
};

// A seekable stream over bytes in memory; it also takes writes.
class MemoryStream : public Oxel::SeekableDataStreamInterface {
 public:
  explicit MemoryStream(std::vector<std::uint8_t> bytes = {}) : bytes_(std::move(bytes)) {}
  ~MemoryStream() override;
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }

  void read(int bytes, void* destination, int* delivered) override;
  bool write(int bytes, const void* source) override;
  bool open(int mode) override;
  bool rewind() override;
  void close() override;
  int seek(int offset, int whence) override;

 private:
  std::vector<std::uint8_t> bytes_;
  long long position_ = 0;
};

}  // namespace TestCodecs
