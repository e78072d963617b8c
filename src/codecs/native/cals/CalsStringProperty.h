#pragma once

#include "oxel/FormatCodecStringProperty.h"

class CalsHeader;

// The text of one CALS header record ("srcdocid:", "notes:" ...): named by
// its key, at most 128 characters, 8-bit text only.
class CalsStringProperty : public Oxel::FormatCodecStringProperty {
 public:
  static constexpr int kMaxLength = 128;

  // key: the record's key; value: its text (8-bit).
  CalsStringProperty(const char* key, int descriptionString, const Oxel::StringBuffer& value);
  CalsStringProperty(const CalsStringProperty& other);
  // The property of a text record of the header, its value the record's text value.
  static CalsStringProperty ofRecord(const CalsHeader& header, int record);
  ~CalsStringProperty() override;
  CalsStringProperty* clone() const override;

  // Takes only 8-bit text of more than one byte (terminator included).
  bool setValue(const Oxel::StringBuffer& value) override;
};
