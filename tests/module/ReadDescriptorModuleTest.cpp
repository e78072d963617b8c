// A host codec read through the module's read descriptor: the descriptor
// finds the host's streaming interface and frame mix-ins by their dynamic
// types, builds the frame's model and hands out its rows; its errors reach
// the host as FileDescriptorException.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "oxel/DataBuffer.h"
#include "oxel/DataModel.h"
#include "oxel/DataStreamInterface.h"
#include "oxel/Exceptions.h"
#include "oxel/FileReadDescriptor.h"
#include "oxel/FileSpecifier.h"
#include "oxel/Geometry.h"
#include "oxel/ImageFormatCodec.h"
#include "oxel/ImageFormatCodecStreamingInterface.h"
#include "oxel/ReadImageFileFrameInterface.h"
#include "oxel/ReadImageFileInterface.h"
#include "oxel/RowIteratorInterface.h"
#include "oxel/RowProviderInterface.h"
#include "oxel/StringBuffer.h"
#include "oxel/SubSamplingInterface.h"

namespace {

using namespace Oxel;

// Two rows of three gray pixels: 10 11 12 / 20 21 22.
class HostRows : public RowIteratorInterface {
 public:
  int getRowBytes() override { return 3; }
  void readRow(DataBuffer& row) override {
    // Stops at the shorter of the three columns and the caller's buffer. Values follow from the
    // position: row_ 1, column 2 gives 10 * 2 + 2 = 22.
    for (int c = 0; c < 3 && c < row.getSize(); ++c)
      row.getData()[c] = static_cast<std::uint8_t>(10 * (row_ + 1) + c);
  }
  // Moves first, then tells whether the new row exists: from row 0 it answers true, from row 1 it
  // answers false and leaves row_ at 2. start() is what brings it back to 0.
  bool nextRow() override { return ++row_ < 2; }
  int getNumRows() override { return 2; }
  int getNumColumns() override { return 3; }
  void start() override { row_ = 0; }
  void finish() override {}

 private:
  int row_ = 0;
};

// An untiled gray frame of 8 bits without palette or properties. Its size, depth and row bytes
// have to agree with HostRows, which supplies the pixels.
class HostFrame : public ReadImageFileFrameInterface, public SubSamplingInterface {
 public:
  bool supportsAccess(int access) override { return access == 0; }
  int getFrameIndex() override { return 0; }
  // Height comes before width here, so the two rows of three pixels are 2 and then 3.
  void getSize(int& height, int& width) override {
    height = 2;
    width = 3;
  }
  int getDataModelType() override { return DataModelTypeGray; }
  DataType getDataType() override { return DataType8Bit; }
  int getBitsPerPixel() override { return 8; }
  SampleFormat getSampleFormat() override { return SampleFormatUnsigned; }
  PackedLayout getPackedLayout() override { return PackedLayoutNone; }
  int getOrientation() override { return 0; }
  int getPaletteSize() override { return 0; }
  void getPalette(int, std::uint8_t*) override {}
  // Each call makes a new iterator that starts at row 0, so two readers of the frame do not
  // disturb each other's position.
  RowIteratorInterface* createRowIterator() override { return new HostRows(); }
  bool isTiled(int, int) override { return false; }
  FormatCodecPropertySetIterator* getProperties() override { return nullptr; }
  FormatCodecPropertyInterface* getPropertyByName(const StringBuffer&) override { return nullptr; }
  FormatCodecPropertyInterface* getProperty(int) override { return nullptr; }
  // No size is ever offered. The capability of 2 that the test expects therefore rests on the
  // frame having this interface, not on this answer.
  bool getSubSampledSize(const Size*, const Size*, Size*, Size*) override { return false; }
};

// A file of exactly one frame. Its specifier is default-constructed and does not carry the path
// that was opened.
class HostFile : public ReadImageFileInterface {
 public:
  explicit HostFile(ImageFormatCodec* codec) : codec_(codec) {}
  ImageFormatCodec* getCodec() override { return codec_; }
  const FileSpecifier* getFileSpecifier() override { return &file_; }
  int getFileCount() override { return 1; }
  FileSpecifier getFileSpecifierAt(int) override { return file_; }
  int getFrameCount() override { return 1; }
  // Index 0 is the only valid one, in step with getFrameCount(); others give null.
  ReadImageFileFrameInterface* openFrame(int index) override {
    return index == 0 ? new HostFrame() : nullptr;
  }

 private:
  // Borrowed from the codec that made this file, which must live longer than the file.
  ImageFormatCodec* codec_;
  FileSpecifier file_;
};

// Every way of opening ends in a new HostFile that points back to this codec, and none looks at
// the path or stream it is given. That is why the tests need no image on disk.
class HostCodec : public ImageFormatCodec, public ImageFormatCodecStreamingInterface {
 public:
  int getVersion(int& major, int& minor, int& build) override {
    major = 1;
    minor = 0;
    build = 103;
    return build;
  }
  void getApiVersion(int& major, int& minor) override {
    major = 6;
    minor = 0;
  }
  int getCapabilities() override { return CodecCapabilitiesRead; }
  bool canCreateFile(const FileSpecifier&) override { return false; }
  bool hasWeakSignature() override { return false; }
  bool referencesOtherFiles() override { return false; }
  bool getReservedFlag() override { return false; }
  // Data streams are the one feature claimed, matching the streaming interface among the base
  // classes. Both have to stay together for the stream case below.
  bool supportsFeature(int feature) override { return feature == CodecFeatureDataStreams; }
  bool supportsProperty(int, const StringBuffer*) override { return false; }
  int getExtensionCount() override { return 0; }
  bool getExtension(int, StringBuffer&) override { return false; }
  bool getName(StringBuffer&) override { return false; }
  bool getDescription(StringBuffer&) override { return false; }
  void getCreditText(StringBuffer&) override {}
  // The path is not examined; the result is whatever the test stored in answer.
  IdentifyResult identify(const FileSpecifier&, RelatedFileResolver*) override {
    return answer;
  }
  bool canWrite(const DataModel&, int, int) override { return false; }
  ReadImageFileInterface* openReadFile(const FileSpecifier&, RelatedFileResolver*) override {
    return new HostFile(this);
  }
  ReadImageFileInterface* openReadFileNoResolver(const FileSpecifier&) override {
    return new HostFile(this);
  }
  WriteImageFileInterface* createWriteFile() override { return nullptr; }
  ReadImageFileInterface* reopenReadFile(ReadImageFileInterface&) override {
    return new HostFile(this);
  }
  ReadImageFileInterface* openReadFile(DataStreamInterface*) override {
    return new HostFile(this);
  }
  WriteImageFileInterface* createWriteFile(DataStreamInterface*) override { return nullptr; }

  // Set this before building a descriptor, since the failure it can cause is raised by the
  // descriptor's constructor.
  IdentifyResult answer = IdentifyResultThisFormat;
};

// Delivers zero bytes on each read but reports success for opening and rewinding. That is enough
// because HostCodec ignores the stream's contents.
class EmptyStream : public DataStreamInterface {
 public:
  void read(int, void*, int* delivered) override { *delivered = 0; }
  bool write(int, const void*) override { return false; }
  bool open(int) override { return true; }
  bool rewind() override { return true; }
  void close() override {}
};

FileSpecifier hostPath() {
  // An array rather than a pointer, so that sizeof gives the length in bytes with the terminator:
  // 9 units of 2 bytes, 18 in all.
  const char16_t name[] = u"host.img";
  return FileSpecifier(StringBuffer(sizeof(name), name, StringEncodingUtf16), FileSpecifierPath);
}

TEST(ReadDescriptorModule, ReadsAHostCodecsFrame) {
  // Declared before the descriptor, so it is destroyed after it; the descriptor and the files it
  // opens refer to this codec.
  HostCodec codec;
  FileReadDescriptor d(hostPath(), &codec);
  EXPECT_EQ(d.getReadCapability(), 2);  // the host frame's sub-sampling mix-in
  ASSERT_NE(d.getDataModel(), nullptr);
  EXPECT_EQ(d.getDataModel()->getDataModelType(), DataModelTypeGray);
  std::unique_ptr<RowProviderInterface> rows(d.createRowProvider());
  DataBuffer row(rows->getRowBytes());
  rows->getNextRow(row);
  // The second call overwrites the first row in the same buffer, which leaves 20 21 22, or 14 15
  // 16 in hexadecimal, for the comparison.
  rows->getNextRow(row);
  EXPECT_EQ(std::memcmp(row.getData(), "\x14\x15\x16", 3), 0);
  EXPECT_EQ(rows->getRowsRemaining(), 0);

  EmptyStream stream;
  FileReadDescriptor fromStream(&stream, &codec);  // the host's streaming interface
  // The same codec and the same kind of frame gave 2 when opened by path; only the source differs
  // here.
  EXPECT_EQ(fromStream.getReadCapability(), 5);
}

TEST(ReadDescriptorModule, ErrorsReachTheHost) {
  HostCodec codec;
  // Refusing the file makes the constructor throw, so the line after it runs only if the error was
  // lost.
  codec.answer = IdentifyResultNotThisFormat;
  try {
    FileReadDescriptor d(hostPath(), &codec);
    ADD_FAILURE() << "no exception";
  } catch (FileDescriptorException* e) {
    // The exception is thrown as a pointer, so the handler has to name a pointer type; a catch by
    // reference would not match.
    CaughtException owned(e);
    EXPECT_EQ(e->getCode(), 0);
    EXPECT_EQ(e->getMessage(), AsciiStringBuffer("FileReadDescriptorImp::construct"));
  }
}

}  // namespace
