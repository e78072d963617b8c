#pragma once

#include <cstdint>

#include "oxel/Export.h"

// The five numbers of a component's version record.
struct OXEL_API ComponentVersion {
  std::int32_t apiMajor = 0;
  std::int32_t apiMinor = 0;
  std::int32_t major = 0;
  std::int32_t minor = 0;
  std::int32_t build = 0;
};

// The version text every component carries: comma-separated fields, the
// first one empty, then API major, API minor, major, minor, build, the number
// 8, the component's name and the build tag, for instance
// ",6,0,1,0,103,8,BmpFormatCodec,GRANITEHARVESTS".
class OXEL_API ComponentVersionRecord {
 public:
  explicit ComponentVersionRecord(const char* text);

  const char* getText() const;

  // The numbers after the first five commas. A missing field, or one that
  // does not start with a decimal number, reads as 0.
  ComponentVersion parse() const;

  // The numbers read from the first digit on, each further one after the
  // next comma: for records with several empty leading fields, such as the
  // library's own ", , , ,6,0,3,0,103,8,Oxel,GRANITEHARVESTS".
  ComponentVersion parseFromFirstDigit() const;

 private:
  const char* text_;
};
