#pragma once

#include <string_view>

#include "oxel/FileSpecifier.h"

namespace Oxel {

// A path specifier (kind 0) whose name is the UTF-8 path as UTF-16 with its
// terminator, as the library passes file names, so that it compares equal to
// the same path given by a host.
FileSpecifier pathSpecifierFromUtf8(std::string_view utf8);

}  // namespace Oxel
