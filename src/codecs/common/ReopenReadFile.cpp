/*
 * Copies the specifier of the open file and hands the copy to the codec; a missing specifier or
 * one of kind none ends before the codec is called.
 */
#include "codecs/common/ReopenReadFile.h"

#include "oxel/FileSpecifier.h"
#include "oxel/ImageFormatCodec.h"
#include "oxel/ReadImageFileInterface.h"

Oxel::ReadImageFileInterface* reopenReadFileByName(Oxel::ImageFormatCodec& codec,
                                                   Oxel::ReadImageFileInterface& other) {
  const Oxel::FileSpecifier* source = other.getFileSpecifier();
  if (!source) return nullptr;
  const Oxel::FileSpecifier copy(*source);
  if (copy.getKind() == FileSpecifierNone) return nullptr;
  return codec.openReadFileNoResolver(copy);
}
