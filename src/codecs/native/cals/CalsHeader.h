#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace Oxel {
class StringBuffer;
}

// The 2048-byte text header of a type 1 CALS raster: sixteen records of 128
// bytes, each its text padded with blanks, no terminator. Records 1 to 11
// hold "key: value" texts; 12 to 16 are blank. Pixel data follow at 2048.
class CalsHeader {
 public:
  static constexpr int kRecordBytes = 128;
  static constexpr int kRecordCount = 16;
  static constexpr int kBytes = kRecordBytes * kRecordCount;

  // Record numbers (1-based, as the format counts them).
  enum Record : int {
    SourceDocument = 1,
    DestinationDocument = 2,
    TextFile = 3,
    Figure = 4,
    SourceGraphics = 5,
    DocumentClass = 6,
    RasterType = 7,
    Orientation = 8,
    PixelCount = 9,
    Density = 10,
    Notes = 11,
  };

  // The default header: every text NONE, raster type 1, orientation
  // "000, 270", size 1 x 1, density 0300.
  CalsHeader();

  std::uint8_t* bytes() { return bytes_; }
  const std::uint8_t* bytes() const { return bytes_; }

  // The key of records 1 to 11 ("srcdocid:" ...), or null.
  static const char* keyOf(int record);
  // The record whose key this is (exactly, case counting), or 0.
  static int recordOfKey(std::string_view key);
  // The record a property name names: the name converted to 8-bit text
  // through the run-time layer's conversion, then matched as a key.
  static int recordOfName(const Oxel::StringBuffer& name);
  // The records of free text, in header order.
  static constexpr int kTextRecords[] = {SourceDocument, DestinationDocument, TextFile, Figure,
                                         SourceGraphics, DocumentClass,       Notes};
  // Whether a record holds free text (records 1 to 6 and 11).
  static bool isTextRecord(int record);
  // The codec string describing a text record.
  static int descriptionStringOf(int record);

  // The record's 128 bytes.
  std::string_view record(int record) const;
  // Writes the record as its key, a blank and the value, cut to 128 bytes
  // and padded with blanks.
  void setRecord(int record, std::string_view value);

  // The part of a record after its first colon without leading and trailing
  // blanks; empty when it has no colon.
  std::string_view textValue(int record) const;
  // The whole number after the record's colon, and the one after its first
  // comma, read as decimal digits after optional blanks and a sign; 0 where
  // there are none; values beyond the 64-bit range saturate.
  std::int64_t firstNumber(int record) const;
  std::int64_t secondNumber(int record) const;

  // Pixels per line and lines ("rpelcnt:"), the density in dots per inch
  // ("rdensty:").
  std::int64_t width() const { return firstNumber(PixelCount); }
  std::int64_t height() const { return secondNumber(PixelCount); }
  std::int64_t density() const { return firstNumber(Density); }

  void setPixelCount(std::int64_t width, std::int64_t height);
  void setDensity(std::int64_t dotsPerInch);
  void setOrientation(int pelPath, int lineProgression);
  void setRasterType(int type);

  // Decimal digits of a non-negative value, zero-padded on the left to
  // digits (a longer number keeps all its digits); negative values keep
  // their sign before the digits.
  static std::string padded(std::int64_t value, int digits);

 private:
  std::uint8_t bytes_[kBytes];
};
