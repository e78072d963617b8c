/*
 * Turns a parsed header into properties, adding one string property per text record and then the
 * density.
 */
#include "codecs/native/cals/CalsPropertySetIterator.h"

#include <memory>

#include "codecs/native/cals/CalsDensityProperty.h"
#include "codecs/native/cals/CalsHeader.h"
#include "codecs/native/cals/CalsStringProperty.h"

CalsPropertySetIterator::CalsPropertySetIterator(int capacity)
    : Oxel::FormatCodecPropertySetIterator(capacity) {}

CalsPropertySetIterator::~CalsPropertySetIterator() = default;

void CalsPropertySetIterator::addHeaderProperties(const CalsHeader& header) {
  for (int record : CalsHeader::kTextRecords) {
    const CalsStringProperty text = CalsStringProperty::ofRecord(header, record);
    add(&text);
  }
  // In the set, the density has the default 200 whatever the header says, carries the record's
  // name and is marked required.
  CalsDensityProperty density(CalsDensityProperty::kDefaultDensity, header.density());
  density.nameAfterRecord(true);
  add(&density);
}
