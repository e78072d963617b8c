#pragma once

namespace Oxel {

class FileSpecifier;

// What an XML image description (FileSpecifierDescription) names, as the read
// descriptor uses it: componentCount receives the number of its components
// and, when it has a component 0, file and frame receive that component's
// file (a path) and frame attribute. Answers whether component 0 was found.
// The single place where the read descriptor reaches image descriptions.
bool describedImageFile(const FileSpecifier& description, int& componentCount,
                        FileSpecifier& file, int& frame);

}  // namespace Oxel
