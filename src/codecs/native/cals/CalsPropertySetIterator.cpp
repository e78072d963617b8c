#include "codecs/native/cals/CalsPropertySetIterator.h"

#include <memory>
#include <string>

#include "codecs/native/cals/CalsDensityProperty.h"
#include "codecs/native/cals/CalsHeader.h"
#include "codecs/native/cals/CalsStringProperty.h"

namespace {

constexpr int kDensityDefault = 200;

}  // namespace

CalsPropertySetIterator::CalsPropertySetIterator(int capacity)
    : Oxel::FormatCodecPropertySetIterator(capacity) {}

CalsPropertySetIterator::~CalsPropertySetIterator() = default;

void CalsPropertySetIterator::addHeaderProperties(const CalsHeader& header) {
  for (int record : CalsHeader::kTextRecords) {
    const std::string value(header.textValue(record));
    const CalsStringProperty text(CalsHeader::keyOf(record),
                                  CalsHeader::descriptionStringOf(record),
                                  Oxel::AsciiStringBuffer(value.c_str()));
    add(&text);
  }
  CalsDensityProperty density(kDensityDefault, header.density());
  density.nameAfterRecord(true);
  add(&density);
}
