#pragma once

namespace Oxel {
class ImageFormatCodec;
class ReadImageFileInterface;
}  // namespace Oxel

// A second read file on other's file: the codec opens other's file specifier
// again without a resolver. Null when other names no file.
Oxel::ReadImageFileInterface* reopenReadFileByName(Oxel::ImageFormatCodec& codec,
                                                   Oxel::ReadImageFileInterface& other);
