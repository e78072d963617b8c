#pragma once

namespace Oxel {
class FileSpecifier;
}

// Whether a file could be created at the specifier's path: creates it
// exclusively (an existing file is never touched) and removes it again.
// False for an empty name or when the creation fails.
bool canCreateFileExclusively(const Oxel::FileSpecifier& file);
