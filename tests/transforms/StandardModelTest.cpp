/*
 * Checks which color model convertToStandardModel picks for a row provider and who owns the
 * result. A fake plain-data model accepts a given set of model types and writes each question and
 * the final choice into a record that the test reads afterwards. When a conversion is made, a stub
 * provider takes over the input, so deleting the returned provider frees the whole chain. Other
 * models and null must come back as they went in.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/filters/RowListProvider.h"
#include "oxel/ColorModels.h"
#include "transforms/StandardModel.h"

namespace {

using namespace Oxel;
using OxelTest::RowListProvider;

// What a conversion gives: gray rows that own the input.
class Converted : public RowListProvider {
 public:
  explicit Converted(RowProviderInterface* input)
      : RowListProvider(RgbGrayModel(), 1, {{7}}), input_(input) {}

 private:
  std::unique_ptr<RowProviderInterface> input_;
};

struct Record {
  std::vector<int> asked;  // model types asked about, in order
  int chosen = -1;         // the model type converted to
  int chosenBits = 0;
};

// Plain data that converts to the model types it is told to.
class PlainColors : public DataModel, public ColorModelInterface {
 public:
  PlainColors(std::vector<int> accepted, Record* record)
      : DataModel(SampleFormatUnsigned, DataType8Bit, 8), accepted_(std::move(accepted)),
        record_(record) {}
  // The clone shares the record pointer, so questions put to a copy still reach the test's record,
  // which must outlive every copy.
  DataModel* clone() const override { return new PlainColors(accepted_, record_); }

  bool canConvertTo(const ColorModelInterface* target) const override {
    // A target must also be a DataModel, since its type is read through this cast.
    const int type = dynamic_cast<const DataModel*>(target)->getDataModelType();
    record_->asked.push_back(type);
    for (int a : accepted_)
      if (a == type) return true;
    return false;
  }
  RowProviderInterface* createConverterTo(const ColorModelInterface* target,
                                          RowProviderInterface* input) const override {
    const auto* model = dynamic_cast<const DataModel*>(target);
    record_->chosen = model->getDataModelType();
    record_->chosenBits = model->getBitsPerPixel();
    return new Converted(input);
  }
  // Refusing this direction leaves canConvertTo as the one way to a conversion.
  bool canConvertFrom(const ColorModelInterface*) const override { return false; }
  RowProviderInterface* createConverterFrom(const ColorModelInterface*,
                                            RowProviderInterface* input) const override {
    return input;
  }

 private:
  std::vector<int> accepted_;
  Record* record_;
};

TEST(ConvertToStandardModel, PlainColoursGoToTheFirstStandardModelAccepted) {
  struct Case {
    std::vector<int> accepted;
    std::vector<int> asked;
    int chosen;  // -1: none, the provider comes back unchanged
  };
  // The order of asking decides, not the order of the accepted list: with RGB and palette
  // accepted, 4 and 3 are refused and 2, palette, ends the search before RGB, 1, is asked about.
  const Case cases[] = {
      {{DataModelTypeGray, DataModelTypeRgb}, {4, 3}, DataModelTypeGray},
      {{DataModelTypeBitonal, DataModelTypeRgb}, {4}, DataModelTypeBitonal},
      {{DataModelTypeRgb, DataModelTypePalette}, {4, 3, 2}, DataModelTypePalette},
      {{DataModelTypeRgb}, {4, 3, 2, 1}, DataModelTypeRgb},
      {{}, {4, 3, 2, 1}, -1},
  };
  for (const Case& c : cases) {
    Record record;
    auto* input = new RowListProvider(PlainColors(c.accepted, &record), 1, {{1}});
    std::unique_ptr<RowProviderInterface> out(convertToStandardModel(input));
    EXPECT_EQ(record.asked, c.asked);
    EXPECT_EQ(record.chosen, c.chosen);
    if (c.chosen == DataModelTypeRgb) {
      EXPECT_EQ(record.chosenBits, 32);
    }
    // Only a pointer comparison: out owns input either directly or through Converted.
    EXPECT_EQ(out.get() == input, c.chosen < 0);
  }
}

TEST(ConvertToStandardModel, OtherModelsPassUnchanged) {
  const RgbGrayModel gray;
  const DataModel plain(SampleFormatUnsigned, DataType16Bit, 16);
  // The cast gives both list elements one type, without which the loop's list could not be
  // deduced.
  for (const DataModel* model : {static_cast<const DataModel*>(&gray), &plain}) {
    auto* input = new RowListProvider(*model, 2, {{1, 2, 3, 4}});
    std::unique_ptr<RowProviderInterface> out(convertToStandardModel(input));
    EXPECT_EQ(out.get(), input);
  }
  EXPECT_EQ(convertToStandardModel(nullptr), nullptr);
}

}  // namespace
