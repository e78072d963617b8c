// The correlation sets and the steps codecs take with them, over a side-file
// correlation that records what it is asked.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "oxel/CorrelationPropertySetIterator.h"
#include "oxel/CorrelationProtocol.h"
#include "oxel/Exceptions.h"
#include "oxel/FileSpecifier.h"
#include "oxel/FormatCodecExternalCorrelation.h"
#include "oxel/FormatCodecIntProperty.h"

using namespace Oxel;

namespace {

using Log = std::vector<std::string>;

// Stands in for a side-file correlation without touching a disk: the calls that matter here append
// "name: what" to a log owned by the test. Copies carry the same log pointer, so calls made on
// clones inside a set show up in the same list, in order. The log must outlive them all, which is
// why each test declares it first.
class RecordingCorrelation : public FormatCodecExternalCorrelation {
 public:
  RecordingCorrelation(std::string name, Log* log, bool readSucceeds, bool valid)
      : name_(std::move(name)), log_(log), readSucceeds_(readSucceeds) {
    // valid_ belongs to the base class, so it cannot stand in the initializer list.
    valid_ = valid;
  }
  RecordingCorrelation* clone() const override { return new RecordingCorrelation(*this); }

  void getFileSpecifier(FileSpecifier& out) const override { out = FileSpecifier(); }
  void getDirectory(FileSpecifier& out) const override { out = FileSpecifier(); }
  void getBaseName(StringBuffer& out) const override { out = AsciiStringBuffer(""); }
  void getExtension(StringBuffer& out) const override { out = AsciiStringBuffer(""); }
  void setBaseName(const StringBuffer&) override {}
  void setDirectory(const FileSpecifier&) override {}
  // The call is logged before validity is looked at, so the log shows that a read was asked for
  // even when it does nothing. An invalid correlation stays invalid; a valid one ends up as
  // readSucceeds_ says.
  void read() override {
    note("read");
    if (!valid_) return;
    valid_ = readSucceeds_;
  }
  void write() override {
    note("write");
    // Only the name "failing" raises, and it does so after the call has been logged.
    if (name_ == "failing") raise<FileIOException>("File Create Error", 5);
  }
  void setOrientationMode(int) override {}
  void setImageSize(int rows, int columns) override {
    note("size " + std::to_string(rows) + "x" + std::to_string(columns));
  }
  void setBitsPerPixel(int bits) override { note("bits " + std::to_string(bits)); }
  void setUnits(int units) override {
    FormatCodecCorrelation::setUnits(units);
    valid_ = true;  // as the side-file setters do
    note("units " + std::to_string(units));
  }

 private:
  void note(const std::string& what) { log_->push_back(name_ + ": " + what); }
  std::string name_;
  Log* log_;
  bool readSucceeds_;
};

TEST(CorrelationProtocol, ReadWalksOnlyExternalCorrelationsInOrder) {
  Log log;
  FormatCodecPropertySetIterator set;
  // The three differ in how they end: found stays valid, damaged starts valid and loses it in the
  // read, and missing is invalid from the start.
  const RecordingCorrelation found("world", &log, true, true);
  const RecordingCorrelation damaged("res", &log, false, true);
  const RecordingCorrelation missing("tab", &log, true, false);
  const FormatCodecCorrelation plain;
  const FormatCodecIntProperty other(0, 1, 0);
  for (const FormatCodecPropertyInterface* p :
       std::initializer_list<const FormatCodecPropertyInterface*>{&found, &plain, &damaged,
                                                                   &other, &missing})
    set.add(p);

  // Each external correlation gets its size and is then read before the next one is touched. The
  // two other properties mixed in between must leave no trace in the log.
  readExternalCorrelations(set, 100, 200, [](FormatCodecExternalCorrelation&) {});
  EXPECT_EQ(log, (Log{"world: size 100x200", "world: read", "res: size 100x200", "res: read",
                      "tab: size 100x200", "tab: read"}));

  // Reporting hands out clones of the valid correlations, the plain one included.
  FormatCodecPropertySetIterator out;
  addValidCorrelations(set, out);
  // The two are "world" and the plain correlation. "res" became invalid in its read and "tab" was
  // never valid.
  ASSERT_EQ(out.getCount(), 2);
  EXPECT_NE(dynamic_cast<RecordingCorrelation*>(out.findByKind(PropertyKindCorrelation)), nullptr);
  // The caller owns the clone, hence the unique_ptr.
  std::unique_ptr<FormatCodecCorrelation> first(cloneFirstValidCorrelation(set));
  ASSERT_NE(first, nullptr);
  EXPECT_NE(dynamic_cast<RecordingCorrelation*>(first.get()), nullptr);
}

TEST(CorrelationProtocol, DefaultsComeBetweenSizeAndRead) {
  Log log;
  FormatCodecPropertySetIterator set;
  const RecordingCorrelation missing("world", &log, true, false);
  set.add(&missing);
  // The callback runs after the size is set and before the read. Its setUnits() makes the
  // correlation valid; without that, or with the callback after the read, read() would return
  // early and the default would count as a successful read.
  readExternalCorrelations(set, 1, 2, [](FormatCodecExternalCorrelation& c) {
    c.setUnits(CorrelationUnitInch);
  });
  EXPECT_EQ(log, (Log{"world: size 1x2", "world: units 6", "world: read"}));
  // The default made it valid, and the read kept it so.
  EXPECT_TRUE(dynamic_cast<FormatCodecCorrelation*>(set.findByKind(7))->isValid());
}

TEST(CorrelationProtocol, WriteOnlyValidExternalCorrelations) {
  Log log;
  FormatCodecPropertySetIterator list;
  const RecordingCorrelation valid("world", &log, true, true);
  const RecordingCorrelation invalid("res", &log, true, false);
  list.add(&valid);
  list.add(&invalid);
  // The order is size, bits, write, so the data is complete when the file is written. The invalid
  // correlation is not called at all, not even for its size.
  writeExternalCorrelations(list, 10, 20, 8);
  EXPECT_EQ(log, (Log{"world: size 10x20", "world: bits 8", "world: write"}));

  log.clear();
  // A bit depth of -1 means that there is none to pass on: setBitsPerPixel() is left out and the
  // rest stays the same.
  writeExternalCorrelations(list, 10, 20, -1);
  EXPECT_EQ(log, (Log{"world: size 10x20", "world: write"}));

  const RecordingCorrelation failing("failing", &log, true, true);
  list.add(&failing);
  // An error from write() must reach the caller of writeExternalCorrelations() with its type and
  // code unchanged.
  try {
    writeExternalCorrelations(list, 1, 1, -1);
    FAIL() << "the failing write did not raise";
  } catch (FileIOException* e) {
    CaughtException owned(e);
    EXPECT_EQ(e->getCode(), 5);
  }
}

TEST(CorrelationPropertySetIterator, CopiesAreDeep) {
  Log log;
  CorrelationPropertySetIterator set(1, nullptr, FileSpecifier(), nullptr);
  // An invalid correlation is used on purpose: copying the set must not drop it.
  const RecordingCorrelation c("world", &log, true, false);
  set.add(&c);
  const CorrelationPropertySetIterator copy(set);
  EXPECT_EQ(copy.getCount(), set.getCount());
  // Different addresses show that the copy holds an object of its own. The check would also fail
  // if neither set found one, since two null pointers are equal.
  EXPECT_NE(copy.findByKind(7), set.findByKind(7));
}

}  // namespace
