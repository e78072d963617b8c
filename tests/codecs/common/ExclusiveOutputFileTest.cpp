// The exclusive output of the Targa and PCX writers: an existing file is
// never touched, a failed write is an error and leaves no file behind, and a
// kept file stays.

#include "codecs/common/ExclusiveOutputFile.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "codecs/common/OutsideTools.h"
#include "codecs/native/pcx/PcxFormatCodec.h"
#include "codecs/native/targa/TargaFormatCodec.h"
#include "core/codec/ImageRowsProvider.h"
#include "core/codec/RowProviderToRowIterator.h"
#include "oxel/Exceptions.h"
#include "oxel/RgbGrayModel.h"
#include "oxel/WriteImageFileFrameInterface.h"
#include "oxel/WriteImageFileInterface.h"
#include "platform/PosixFile.h"
#include "platform/ScratchDirectory.h"
#include "platform/TestPaths.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(ExclusiveOutputFile, NeverTouchesAnExistingFileAndDeletesUnlessKept) {
  const ScratchDirectory dir;
  const std::string existing = dir.file("old");
  OutsideTools::writeFile(existing, {'o', 'l', 'd'});
  {
    ExclusiveOutputFile out;
    EXPECT_FALSE(out.create(widePath(existing)));
    EXPECT_FALSE(out.isOpen());
  }
  // Checked after the refused object is destroyed, because its clean-up must not delete or empty a
  // file it did not create.
  EXPECT_EQ(OutsideTools::readFile(existing), (Bytes{'o', 'l', 'd'}));

  const std::string fresh = dir.file("new");
  {
    ExclusiveOutputFile out;
    ASSERT_TRUE(out.create(widePath(fresh)));
    out.write("ab", 2);
    out.writeAt(5, "c", 1);
    out.write("d", 1);  // after the furthest byte so far
  }
  // Without keep, leaving the scope removes the file although its writes went through. The name is
  // then free for the next create, which refuses existing files.
  EXPECT_FALSE(std::filesystem::exists(fresh));
  {
    ExclusiveOutputFile out;
    ASSERT_TRUE(out.create(widePath(fresh)));
    out.write("ab", 2);
    out.writeAt(5, "c", 1);
    out.write("d", 1);
    out.keep();
  }
  // Offsets 2 to 4 were never written and read back as zeros. The 'd' lands at offset 6, behind
  // the 'c' at 5, and not at offset 2 where the first write ended.
  EXPECT_EQ(OutsideTools::readFile(fresh), (Bytes{'a', 'b', 0, 0, 0, 'c', 'd'}));
}

// pwrite that fails with ENOSPC from its nth call on.
int writesLeft = 0;
ssize_t fullAfter(int fd, const void* buffer, std::size_t bytes, off_t offset) {
  // With writesLeft at 2, two calls reach pwrite and the third fails. The counter then stays below
  // zero, so later calls fail as well.
  if (writesLeft-- <= 0) {
    errno = ENOSPC;
    return -1;
  }
  return ::pwrite(fd, buffer, bytes, offset);
}

// Works as a destructor so that fullAfter is also taken out when an assertion returns early or an
// exception passes through.
struct RestoreTransfers {
  ~RestoreTransfers() { Platform::setTransferFunctions(nullptr, nullptr); }
};

TEST(ExclusiveOutputFile, AFullDiskIsAWriteErrorAndLeavesNoFile) {
  const ScratchDirectory dir;
  TargaFormatCodec targa;
  PcxFormatCodec pcx;
  for (Oxel::ImageFormatCodec* codec : {static_cast<Oxel::ImageFormatCodec*>(&targa),
                                        static_cast<Oxel::ImageFormatCodec*>(&pcx)}) {
    // Moves the failure from the first write to the fourth. Each codec has to make at least four
    // writes for this picture, or failAt 3 would raise nothing and end in ADD_FAILURE.
    for (int failAt = 0; failAt < 4; ++failAt) {
      SCOPED_TRACE(failAt);
      const std::string path = dir.file("full.img");
      {
        std::unique_ptr<Oxel::WriteImageFileInterface> file(codec->createWriteFile());
        ASSERT_TRUE(file->setOutputFile(widePath(path)));
        std::unique_ptr<Oxel::WriteImageFileFrameInterface> frame(file->createFrame());
        frame->setDataModelType(DataModelTypeGray);
        // Height comes first, matching the three rows of two samples below.
        frame->setSize(3, 2);
        frame->setBitsPerPixel(8);
        Oxel::RowProviderToRowIterator rows(new TestCodecs::ImageRowsProvider(
            Oxel::RgbGrayModel(), 2, {TestCodecs::Row{1, 2}, {3, 4}, {5, 6}}));
        // Declared after file and frame, so it is destroyed before them and their destructors run
        // without the failing function.
        RestoreTransfers restore;
        writesLeft = failAt;
        Platform::setTransferFunctions(nullptr, fullAfter);
        try {
          file->writeFrame(frame.get(), &rows);
          ADD_FAILURE() << "no exception";
        } catch (Oxel::FileIOException* e) {
          Oxel::CaughtException owned(e);
          EXPECT_EQ(e->getCode(), 5);
          EXPECT_EQ(e->getMessage(), Oxel::AsciiStringBuffer("Write file error"));
        }
      }
      // The file object is gone by now. The next round uses the same name, so a file left behind
      // would also make its setOutputFile fail.
      EXPECT_FALSE(std::filesystem::exists(path));
    }
  }
}

}  // namespace
