#pragma once

// The sources of the bitmap, thumbnail and reorientation tests
// (tests/data/bitmaps, made by make_fixtures.sh there).

#include <filesystem>
#include <string>

#include "platform/OutsideTools.h"
#include "platform/Utf16.h"

namespace BitmapFixtures {

// A file of tests/data/<folder>.
inline std::string dataFile(const std::string& name, const std::string& folder = "bitmaps") {
  return (std::filesystem::path(OutsideTools::fixtureDir(folder)) / name).string();
}

// A path as the exported functions take it.
inline std::u16string wide(const std::string& path) { return Platform::toUtf16(path); }

}  // namespace BitmapFixtures
