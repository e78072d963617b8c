/*
 * Finds the file and frame behind the first component of an image description, after counting its
 * components.
 */
#include "core/codec/ImageDescriptionFile.h"

#include "core/session/SessionHooks.h"
#include "oxel/FileSpecifier.h"

namespace Oxel {

bool describedImageFile(const FileSpecifier& description, int& componentCount,
                        FileSpecifier& file, int& frame) {
  componentCount = countDescriptionComponents(description);
  if (componentCount < 1) return false;
  // Results go to locals first, so a failed lookup leaves file and frame untouched, although
  // componentCount is already set.
  FileSpecifier found;
  int foundFrame = 0;
  if (!findDescriptionComponentFile(description, 0, found, &foundFrame)) return false;
  file = found;
  frame = foundFrame;
  return true;
}

}  // namespace Oxel
