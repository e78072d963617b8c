#pragma once

// Temporary folders, files and names for the side-file tests.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "oxel/FileSpecifier.h"
#include "oxel/RelatedFileResolver.h"
#include "oxel/StringBuffer.h"
#include "platform/ScratchDirectory.h"
#include "platform/TestPaths.h"
#include "platform/Utf16.h"

namespace sidefiles {

inline Oxel::StringBuffer wide(const std::u16string& s) {
  return Oxel::StringBuffer(static_cast<int>(2 * s.size() + 2), s.c_str(), StringEncodingUtf16);
}

inline Oxel::FileSpecifier pathSpecifier(const std::string& utf8) { return widePath(utf8); }

// The UTF-8 text of a specifier's UTF-16 name.
inline std::string nameOf(const Oxel::FileSpecifier& f) {
  const auto* units = static_cast<const char16_t*>(f.getName().getData());
  if (!units || f.getName().getLength() < 2) return {};
  return Platform::toUtf8(std::u16string(units));
}

inline std::string textOf(const Oxel::StringBuffer& s) {
  const auto* units = static_cast<const char16_t*>(s.getData());
  if (!units || s.getEncoding() != StringEncodingUtf16) return {};
  return Platform::toUtf8(std::u16string(units));
}

// A fresh folder under the temporary folder, removed with everything in it
// at the end, with helpers for the files the tests put there.
class TempFolder {
 public:
  TempFolder() : path_(scratch_.path().string()) {}
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

  void write(const std::string& name, const std::string& bytes) const {
    std::ofstream out(file(name), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  void write(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
    write(name, std::string(bytes.begin(), bytes.end()));
  }
  std::string read(const std::string& name) const {
    std::ifstream in(file(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  bool exists(const std::string& name) const {
    struct stat info {};
    return ::stat(file(name).c_str(), &info) == 0;
  }

 private:
  ScratchDirectory scratch_;
  std::string path_;
};

// A resolver that answers from a table of extension -> UTF-8 path and records
// the extensions it was asked for.
class TableResolver : public RelatedFileResolver {
 public:
  std::map<std::string, std::string> answers;
  std::vector<std::string> asked;

  bool resolveCompanionFile(Oxel::ImageFormatCodec*, const Oxel::FileSpecifier&,
                            const Oxel::StringBuffer& extension, Oxel::FileSpecifier& out) override {
    asked.push_back(textOf(extension));
    const auto it = answers.find(asked.back());
    if (it == answers.end()) return false;
    out = pathSpecifier(it->second);
    return true;
  }
  bool resolveReferencedFile(Oxel::ImageFormatCodec*, const Oxel::FileSpecifier&,
                             const Oxel::FileSpecifier&, Oxel::FileSpecifier&) override {
    return false;
  }
};

}  // namespace sidefiles
