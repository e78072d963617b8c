#pragma once

#include "oxel/Export.h"

namespace Oxel {
class FileSpecifier;
class ImageFormatCodec;
class StringBuffer;
}  // namespace Oxel

// Host-supplied object, installed in the session settings, that finds the
// companion files of an image (georeferencing side files) and the files an
// image refers to. Codecs and correlation readers ask it; each answer of true
// has put the file's specifier into out.
class OXEL_API RelatedFileResolver {
 public:
  virtual ~RelatedFileResolver();

  // extension: UTF-16, with its dot (".tfw", ".WLD").
  virtual bool resolveCompanionFile(Oxel::ImageFormatCodec* codec, const Oxel::FileSpecifier& image,
                                    const Oxel::StringBuffer& extension,
                                    Oxel::FileSpecifier& out) = 0;
  virtual bool resolveReferencedFile(Oxel::ImageFormatCodec* codec,
                                     const Oxel::FileSpecifier& image,
                                     const Oxel::FileSpecifier& referenced,
                                     Oxel::FileSpecifier& out) = 0;
};
