#pragma once

// Steps every connection of an image takes once the image is built.

namespace Oxel {
class FileReadDescriptor;
class Image;
}  // namespace Oxel

// Reads the file's transparency property into the image and answers whether
// the image has transparent pixels:
// - a TIFF image whose pixels are not 32 bits, or a file without the
//   property: false;
// - an alpha channel: whether some pixel has alpha 0;
// - a palette or gray alpha table: copied into a palette or gray image's
//   model; true;
// - key colours: an RGB image gets alpha 0 on the keys and 255 elsewhere
//   (rewritten in place); a palette image has the first entry of each key's
//   colour made transparent, a gray image the level of each key's red byte,
//   a bitonal image value 0; true.
bool probeTransparency(Oxel::Image& image, const Oxel::FileReadDescriptor& descriptor);

// The file is a TIFF image whose first photometric interpretation is
// min-is-black.
bool isMinIsBlackTiff(const Oxel::FileReadDescriptor& descriptor);
