/*
 * Exercises the bookkeeping that ImageFilter does around its inputs, and the converters that it
 * inserts. A filter takes over each provider it accepts, wrapped in a converter where the wanted
 * model asks for one, and deletes it with itself; a refused provider stays with the caller. Size,
 * model and row bytes can be asked for only after one successful init or initWithModel.
 * FakeRowProvider plays the inputs, and its ProviderLog outlives the filters so that deletions and
 * reads can be counted afterwards.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <typeinfo>

#include "core/converters/ConvertGrayTo.h"
#include "core/converters/ConvertPaletteTo.h"
#include "core/converters/ConvertToGray.h"
#include "core/converters/ConvertToRgb5b.h"
#include "core/converters/GrayToBitonal.h"
#include "core/converters/RgbToGray.h"
#include "core/filters/FakeRowProvider.h"
#include "oxel/ColorModels.h"
#include "oxel/Exceptions.h"
#include "oxel/ImageFilter.h"

namespace {

using namespace Oxel;
using OxelTest::FakeRowProvider;
using OxelTest::ProviderLog;

// The smallest filter: passes its first input's rows through.
class PassFilter : public ImageFilter {
 public:
  void getNextRow(DataBuffer& out) override { getInput(0)->getNextRow(out); }
  int getRowsRemaining() const override { return getInput(0)->getRowsRemaining(); }
};

// Runs the action and returns the code of the ImageFilterException it throws by pointer, or -1
// when nothing is thrown. The codes checked below start at 0, so -1 cannot be taken for one of
// them.
int filterErrorCode(const std::function<void()>& action) {
  try {
    action();
  } catch (ImageFilterException* e) {
    CaughtException owned(e);
    return e->getCode();
  }
  return -1;
}

TEST(ImageFilter, OwnsEveryInputThroughGrowth) {
  ProviderLog log;
  // Keeps the pointers outside the filter, so that order and identity can still be compared after
  // its list of inputs has grown to eleven.
  RowProviderInterface* added[11];
  {
    PassFilter filter;
    const RgbGrayModel gray;
    for (int i = 0; i < 11; ++i) {
      RowProviderInterface* input = new FakeRowProvider(gray, 4, 1, &log);
      added[i] = input;
      ASSERT_TRUE(filter.addInput(input));
      // The input is passed by reference and may be replaced by a converter; a plain addInput must
      // leave it as it was.
      EXPECT_EQ(input, added[i]);
    }
    ASSERT_EQ(filter.getInputCount(), 11);
    for (int i = 0; i < 11; ++i) EXPECT_EQ(filter.getInput(i), added[i]);
    // Adding more inputs must not delete the earlier ones; the deletions come only when the
    // filter's scope ends.
    EXPECT_EQ(log.deletions, 0);
  }
  EXPECT_EQ(log.deletions, 11);
}

TEST(ImageFilter, RefusedInputStaysWithTheCaller) {
  ProviderLog log;
  RowProviderInterface* input =
      new FakeRowProvider(DataModel(SampleFormatUnsigned, DataType8Bit, 8), 4, 1, &log);
  RowProviderInterface* original = input;
  {
    PassFilter filter;
    EXPECT_FALSE(filter.addInputAs(input, RgbGrayModel()));
    EXPECT_EQ(input, original);
    EXPECT_EQ(filter.getInputCount(), 0);
  }
  // The filter is gone by now, so a count of zero shows that it never took the refused input.
  EXPECT_EQ(log.deletions, 0);
  delete input;
  EXPECT_EQ(log.deletions, 1);
}

// One case of addInputAs: the input's model, the model asked for and the converter expected
// between them. The models come from functions, so each run builds its own.
struct Insertion {
  const char* name;
  std::function<std::unique_ptr<DataModel>()> inputModel;
  std::function<std::unique_ptr<DataModel>()> wanted;
  const std::type_info* inserted;  // null: added unchanged
};

// Lets GoogleTest print a failing case by its name instead of dumping the bytes of the struct.
void PrintTo(const Insertion& c, std::ostream* os) { *os << c.name; }

class ConverterInsertion : public testing::TestWithParam<Insertion> {};

TEST_P(ConverterInsertion, InsertsTheModelsConverter) {
  const Insertion& c = GetParam();
  ProviderLog log;
  // The model made here is a temporary that dies at the end of the statement; the fake keeps a
  // clone.
  RowProviderInterface* input = new FakeRowProvider(*c.inputModel(), 4, 2, &log);
  RowProviderInterface* original = input;
  {
    PassFilter filter;
    const auto wanted = c.wanted();
    ASSERT_TRUE(filter.addInputAs(input, *wanted));
    EXPECT_EQ(filter.getInput(0), input);
    if (c.inserted) {
      ASSERT_NE(input, original);
      // typeid on the dereferenced pointer gives the class of the object itself, not the
      // interface.
      EXPECT_EQ(typeid(*input), *c.inserted);
      EXPECT_TRUE(*input->getDataModel() == *wanted);
    } else {
      EXPECT_EQ(input, original);
    }
  }
  // Filter, converter and input form a chain of owners, so the input is deleted exactly once,
  // whether or not a converter was put in between.
  EXPECT_EQ(log.deletions, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Models, ConverterInsertion,
    testing::Values(
        Insertion{"palette_as_gray", [] { return std::make_unique<RgbPaletteModel>(16); },
                  [] { return std::make_unique<RgbGrayModel>(); }, &typeid(ConvertPaletteTo)},
        Insertion{"gray_as_palette", [] { return std::make_unique<RgbGrayModel>(); },
                  [] {
                    // A palette in which entry g is the gray level g, for example entry 200 is
                    // (200, 200, 200), so every gray value has an exact match.
                    RgbaColor ramp[256];
                    for (int g = 0; g < 256; ++g) ramp[g] = RgbaColor(g, g, g, 255);
                    return std::make_unique<RgbPaletteModel>(256, ramp);
                  },
                  &typeid(ConvertGrayTo)},
        Insertion{"rgb_as_gray", [] { return std::make_unique<RgbModel>(32); },
                  [] { return std::make_unique<RgbGrayModel>(); }, &typeid(RgbToGray)},
        // Neither side converts to the other's direction first: the wanted model's
        // converter from the input is used.
        Insertion{"bitonal_as_rgb5b", [] { return std::make_unique<BitonalModel>(); },
                  [] { return std::make_unique<RgbModel5b>(PixelTypeBgr, PackedLayout555); },
                  &typeid(ConvertToRgb5b)},
        Insertion{"rgb24_as_rgb32", [] { return std::make_unique<RgbModel>(24); },
                  [] { return std::make_unique<RgbModel>(32); }, nullptr},
        Insertion{"gray_as_gray", [] { return std::make_unique<RgbGrayModel>(); },
                  [] { return std::make_unique<RgbGrayModel>(); }, nullptr}),
    [](const testing::TestParamInfo<Insertion>& info) { return info.param.name; });

TEST(ImageFilter, RefusesConversionsNoModelOffers) {
  // Returns whether addInputAs turned the input down. Only then is the input deleted here; an
  // accepted one is deleted by the filter on leaving the lambda.
  const auto refused = [](const DataModel& inputModel, const DataModel& wanted) {
    ProviderLog log;
    RowProviderInterface* input = new FakeRowProvider(inputModel, 4, 1, &log);
    PassFilter filter;
    const bool added = filter.addInputAs(input, wanted);
    if (!added) delete input;
    return !added;
  };
  EXPECT_TRUE(refused(DataModel(SampleFormatUnsigned, DataType8Bit, 8), RgbGrayModel()));
  EXPECT_TRUE(refused(RgbGrayModel(), DataModel(SampleFormatUnsigned, DataType8Bit, 8)));
  EXPECT_TRUE(refused(RgbModel(32), RgbPaletteModel(16)));
  EXPECT_TRUE(refused(RgbModel5b(PixelTypeBgr, PackedLayout555), BitonalModel()));
}

// Pins the error codes: 1 for no input or an index out of range, 3 for init with more than one
// input, 4 for a second initialisation and 0 for asking before any.
TEST(ImageFilter, InitChecksInOrder) {
  const RgbGrayModel gray;
  PassFilter none;
  EXPECT_EQ(filterErrorCode([&] { none.init(Size{4, 1}); }), 1);
  EXPECT_EQ(filterErrorCode([&] { none.getInput(0); }), 1);

  PassFilter two;
  for (int i = 0; i < 2; ++i) {
    RowProviderInterface* input = new FakeRowProvider(gray, 4, 1, nullptr);
    ASSERT_TRUE(two.addInput(input));
  }
  // Plain init takes the output model from its single input, so two inputs leave the choice open
  // and give 3. With the model passed in, the same two inputs are accepted further down.
  EXPECT_EQ(filterErrorCode([&] { two.init(Size{4, 1}); }), 3);
  EXPECT_EQ(filterErrorCode([&] { two.getInput(2); }), 1);
  EXPECT_EQ(filterErrorCode([&] { two.getInput(-1); }), 1);
  two.initWithModel(Size{4, 1}, RgbModel(32));
  // Already initialised is reported before the input count.
  EXPECT_EQ(filterErrorCode([&] { two.init(Size{4, 1}); }), 4);
  EXPECT_EQ(filterErrorCode([&] { two.initWithModel(Size{4, 1}, gray); }), 4);

  PassFilter one;
  RowProviderInterface* input = new FakeRowProvider(gray, 4, 1, nullptr);
  ASSERT_TRUE(one.addInput(input));
  Size size{};
  EXPECT_EQ(filterErrorCode([&] { one.getSize(size); }), 0);
  EXPECT_EQ(filterErrorCode([&] { one.getDataModel(); }), 0);
  EXPECT_EQ(filterErrorCode([&] { one.getRowBytes(); }), 0);
  EXPECT_FALSE(one.isValid());
  // The size differs from the input's 4 x 1, which shows that the filter reports the size given to
  // init and not that of its input.
  one.init(Size{3, 9});
  EXPECT_TRUE(one.isValid());
  EXPECT_EQ(one.getSize(size), (Size{3, 9}));
  EXPECT_EQ(one.getDataModel()->getDataModelType(), DataModelTypeGray);
  EXPECT_NE(one.getDataModel(), input->getDataModel());  // a clone
  EXPECT_EQ(filterErrorCode([&] { one.init(Size{3, 9}); }), 4);
}

TEST(ImageFilter, MessagesOfTheInitErrors) {
  PassFilter filter;
  // FAIL leaves the test at once, so the second half runs only when the first call did throw.
  try {
    filter.init(Size{1, 1});
    FAIL();
  } catch (ImageFilterException* e) {
    CaughtException owned(e);
    EXPECT_TRUE(e->getMessage() == AsciiStringBuffer("No valid inputs"));
  }
  try {
    filter.getRowBytes();
    FAIL();
  } catch (ImageFilterException* e) {
    CaughtException owned(e);
    EXPECT_TRUE(e->getMessage() == AsciiStringBuffer("Init has not been called"));
  }
}

// Row bytes are rounded up to a multiple of 8: 13 one-bit pixels need 2 bytes and get 8, and 13
// pixels of 4 bytes need 52 and get 56.
TEST(ImageFilter, RowBytesFollowTheOutputModel) {
  PassFilter bits;
  bits.initWithModel(Size{13, 1}, BitonalModel());
  EXPECT_EQ(bits.getRowBytes(), 8);
  PassFilter words;
  words.initWithModel(Size{13, 1}, RgbModel(32));
  EXPECT_EQ(words.getRowBytes(), 56);
}

TEST(ImageFilter, RunsForwardedOnlyFromOneInputOfTheSameSize) {
  const RgbGrayModel gray;
  ProviderLog log;
  int start = -1, length = -1;

  PassFilter same;
  RowProviderInterface* input = new FakeRowProvider(gray, 6, 2, &log);
  ASSERT_TRUE(same.addInput(input));
  same.init(Size{6, 2});
  EXPECT_TRUE(same.hasRuns());
  // The run count of 7, the run (2, 3) and the false result are the fake's fixed answers, so
  // seeing them proves that the calls were forwarded.
  EXPECT_EQ(same.getRunCount(), 7);
  EXPECT_FALSE(same.getNextRun(start, length));
  EXPECT_EQ(start, 2);
  EXPECT_EQ(length, 3);
  same.resetRuns();
  EXPECT_EQ(log.resets, 1);

  PassFilter other;
  input = new FakeRowProvider(gray, 6, 2, &log);
  ASSERT_TRUE(other.addInput(input));
  // One pixel narrower than the input: its runs no longer fit the output, so the filter answers
  // with a single run over its own width of 5.
  other.init(Size{5, 2});
  EXPECT_FALSE(other.hasRuns());
  EXPECT_EQ(other.getRunCount(), 1);
  for (int i = 0; i < 2; ++i) {  // the one whole-row run, every time it is asked
    EXPECT_TRUE(other.getNextRun(start, length));
    EXPECT_EQ(start, 0);
    EXPECT_EQ(length, 5);
  }

  PassFilter two;
  for (int i = 0; i < 2; ++i) {
    input = new FakeRowProvider(gray, 6, 2, &log);
    ASSERT_TRUE(two.addInput(input));
  }
  two.initWithModel(Size{6, 2}, gray);
  EXPECT_FALSE(two.hasRuns());
  EXPECT_EQ(two.getRunCount(), 1);
  two.resetRuns();
  // All the inputs share one log, so a count still at 1 means that the filter with two inputs
  // passed no reset on.
  EXPECT_EQ(log.resets, 1);
}

TEST(ImageFilter, ValidOnlyWithValidInputs) {
  const RgbGrayModel gray;
  PassFilter filter;
  // Kept under its concrete type because the test flips valid later, after the filter has become
  // the owner; the pointer stays good as long as the filter lives.
  auto* fake = new FakeRowProvider(gray, 2, 1, nullptr);
  RowProviderInterface* input = fake;
  ASSERT_TRUE(filter.addInput(input));
  filter.init(Size{2, 1});
  EXPECT_TRUE(filter.isValid());
  fake->valid = false;
  EXPECT_FALSE(filter.isValid());
}

// The plain provider at index 0 is passed over, the bitonal converter at index 1 turns gray 200
// into 1, and the RGB converter at index 2 must not be asked. With no filter among the inputs, the
// value keeps both its tag and its number.
TEST(ImageFilter, PixelValuesGoToTheFirstInputThatIsAFilter) {
  PassFilter filter;
  const RgbGrayModel gray;
  RowProviderInterface* plain = new FakeRowProvider(gray, 4, 1, nullptr);
  ASSERT_TRUE(filter.addInput(plain));
  RowProviderInterface* converter = new GrayToBitonal(new FakeRowProvider(gray, 4, 1, nullptr));
  ASSERT_TRUE(filter.addInput(converter));
  RowProviderInterface* second =
      new ConvertGrayTo(new FakeRowProvider(gray, 4, 1, nullptr), DataModelTypeRgb);
  ASSERT_TRUE(filter.addInput(second));

  PixelValue value(PixelTypeGray);
  value.value[0] = 200;
  filter.convertPixelValue(value);
  EXPECT_EQ(value.tag, PixelTypeBitonal);
  EXPECT_EQ(value.value[0], 1);

  PassFilter unfiltered;
  RowProviderInterface* only = new FakeRowProvider(gray, 4, 1, nullptr);
  ASSERT_TRUE(unfiltered.addInput(only));
  PixelValue untouched(PixelTypeGray);
  untouched.value[0] = 200;
  unfiltered.convertPixelValue(untouched);
  EXPECT_EQ(untouched.tag, PixelTypeGray);
  EXPECT_EQ(untouched.value[0], 200);
}

TEST(ImageFilter, ConvertersChainTheirTranslations) {
  // Palette -> gray -> bitonal: the value passes both converters in order.
  const RgbaColor entries[2] = {RgbaColor(0xff000000u), RgbaColor(0xffffffffu)};
  RowProviderInterface* input = new FakeRowProvider(RgbPaletteModel(2, entries), 4, 1, nullptr);
  GrayToBitonal chain(input);  // inserts a palette-to-gray converter
  ASSERT_TRUE(chain.isValid());
  EXPECT_EQ(typeid(*chain.getInput(0)), typeid(ConvertPaletteTo));
  // Index 1 names the white entry, so the value goes from palette to gray to bitonal 1. Were the
  // inner converter left out, the index itself would be read as a gray level.
  PixelValue value(PixelTypePalette);
  value.value[0] = 1;
  chain.convertPixelValue(value);
  EXPECT_EQ(value.tag, PixelTypeBitonal);
  EXPECT_EQ(value.value[0], 1);
}

TEST(ModelConverter, UnservableInputIsOwnedAndDeliversNoRows) {
  // Takes over the converter and proves that it never touches its input: 0x5A in the buffer must
  // survive getNextRow, and the log must show no reads. The converter is deleted before the last
  // check, because its input is expected to go with it.
  const auto check = [](RowProviderInterface* converter, ProviderLog& log) {
    std::unique_ptr<RowProviderInterface> owned(converter);
    EXPECT_FALSE(converter->isValid());
    EXPECT_EQ(converter->getRowsRemaining(), 0);
    DataBuffer out(8);
    out.getData()[0] = 0x5A;
    converter->getNextRow(out);
    EXPECT_EQ(out.getData()[0], 0x5A);
    EXPECT_EQ(log.reads, 0);
    owned.reset();
    EXPECT_EQ(log.deletions, 1);
  };
  {
    // Refused by addInputAs: deleted at construction.
    ProviderLog log;
    auto* converter = new RgbToGray(
        new FakeRowProvider(DataModel(SampleFormatUnsigned, DataType8Bit, 8), 4, 3, &log));
    EXPECT_EQ(log.deletions, 1);
    log.deletions = 0;
    std::unique_ptr<RowProviderInterface> owned(converter);
    EXPECT_FALSE(converter->isValid());
    EXPECT_EQ(converter->getRowsRemaining(), 0);
  }
  {
    // A model of the wrong class for the kind: kept and deleted with the converter.
    ProviderLog log;
    check(new ConvertToGray(new FakeRowProvider(RgbModel(32), 4, 3, &log), DataModelTypePalette),
          log);
  }
  {
    ProviderLog log;
    check(new ConvertGrayTo(new FakeRowProvider(RgbGrayModel(), 4, 3, &log), DataModelTypeGray),
          log);
  }
  {
    // A width whose row bytes would not fit an int.
    ProviderLog log;
    // 2^30 pixels of 4 bytes make 2^32 bytes, more than the 2^31 - 1 that a 32-bit int can hold.
    check(new ConvertToGray(new FakeRowProvider(RgbModel(32), 1 << 30, 3, &log), DataModelTypeRgb),
          log);
  }
}

TEST(ModelConverter, EnlargesATooSmallBufferAndNeverReadsPastTheLastRow) {
  ProviderLog log;
  // Each gray pixel becomes four bytes, so the values 1, 2 and 3 are found at offsets 0, 4 and 8.
  ConvertGrayTo converter(new FakeRowProvider(RgbGrayModel(), Size{3, 1}, {1, 2, 3}, &log),
                          DataModelTypeRgb);
  DataBuffer out;  // no memory at all
  converter.getNextRow(out);
  ASSERT_GE(out.getSize(), converter.getRowBytes());
  EXPECT_EQ(out.getData()[0], 1);
  EXPECT_EQ(out.getData()[4], 2);
  EXPECT_EQ(out.getData()[8], 3);
  // Two calls beyond the only row: the converter has to stop by itself, as the fake would count
  // every further call as a read.
  converter.getNextRow(out);
  converter.getNextRow(out);
  EXPECT_EQ(log.reads, 1);
}

}  // namespace
