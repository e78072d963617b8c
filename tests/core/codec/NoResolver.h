#pragma once

// A related-file resolver that finds no file, for tests that only need one
// to be installed or handed on; deletions, when given, counts its deletions.

#include "oxel/RelatedFileResolver.h"

namespace TestCodecs {

class NoResolver : public RelatedFileResolver {
 public:
  explicit NoResolver(int* deletions = nullptr) : deletions_(deletions) {}
  ~NoResolver() override {
    if (deletions_) ++*deletions_;
  }
  bool resolveCompanionFile(Oxel::ImageFormatCodec*, const Oxel::FileSpecifier&,
                            const Oxel::StringBuffer&, Oxel::FileSpecifier&) override {
    return false;
  }
  bool resolveReferencedFile(Oxel::ImageFormatCodec*, const Oxel::FileSpecifier&,
                             const Oxel::FileSpecifier&, Oxel::FileSpecifier&) override {
    return false;
  }

 private:
  int* deletions_;
};

}  // namespace TestCodecs
