#pragma once

// Splitting and joining of UTF-16 paths in the manner of the wide-character
// path functions the codecs were written against. On this platform a path has
// no drive and '/' is the only separator. Each piece has a length limit in
// UTF-16 units; a path whose pieces do not fit cannot be split or built.

#include <cstddef>
#include <string>
#include <string_view>

namespace Platform {

inline constexpr std::size_t kMaxDriveUnits = 2;
inline constexpr std::size_t kMaxFolderUnits = 255;
inline constexpr std::size_t kMaxStemUnits = 255;
inline constexpr std::size_t kMaxExtensionUnits = 256;
inline constexpr std::size_t kMaxPathUnits = 259;

struct PathParts {
  std::u16string drive;      // always empty here
  std::u16string folder;     // with its trailing '/', empty for a bare name
  std::u16string stem;       // the last component up to its last dot
  std::u16string extension;  // from the last dot of the last component, dot included
};

// Splits a path; false (and out cleared) when the path or a piece is too long.
bool splitPath(std::u16string_view path, PathParts& out);

// Joins the pieces: a '/' is added after a folder that lacks one and a dot
// before an extension that lacks one. False when the result is too long.
bool joinPath(std::u16string_view drive, std::u16string_view folder, std::u16string_view stem,
              std::u16string_view extension, std::u16string& out);

}  // namespace Platform
