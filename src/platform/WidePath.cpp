/*
 * Cuts a UTF-16 path at its last slash and last dot, and joins such pieces again within the
 * header's length limits.
 */
#include "platform/WidePath.h"

namespace Platform {

bool splitPath(std::u16string_view path, PathParts& out) {
  // Clearing comes first, so path must not be a view into one of out's own strings.
  out = PathParts{};
  if (path.size() > kMaxPathUnits) return false;
  const std::size_t slash = path.rfind(u'/');
  const std::size_t nameStart = slash == std::u16string_view::npos ? 0 : slash + 1;
  const std::u16string_view name = path.substr(nameStart);
  // Only the last component is searched: "a.b/c" has no extension, while ".rc" has an empty stem
  // and extension ".rc".
  const std::size_t dot = name.rfind(u'.');
  const std::u16string_view stem = dot == std::u16string_view::npos ? name : name.substr(0, dot);
  const std::u16string_view extension =
      dot == std::u16string_view::npos ? std::u16string_view{} : name.substr(dot);
  if (nameStart > kMaxFolderUnits || stem.size() > kMaxStemUnits ||
      extension.size() > kMaxExtensionUnits)
    return false;
  out.folder.assign(path.substr(0, nameStart));
  out.stem.assign(stem);
  out.extension.assign(extension);
  return true;
}

bool joinPath(std::u16string_view drive, std::u16string_view folder, std::u16string_view stem,
              std::u16string_view extension, std::u16string& out) {
  // Building in a local lets the pieces be views into out, and leaves out unchanged when the
  // result is too long.
  std::u16string path;
  path.append(drive);
  path.append(folder);
  if (!folder.empty() && folder.back() != u'/') path.push_back(u'/');
  path.append(stem);
  if (!extension.empty() && extension.front() != u'.') path.push_back(u'.');
  path.append(extension);
  if (path.size() > kMaxPathUnits) return false;
  out = std::move(path);
  return true;
}

}  // namespace Platform
