#pragma once

#include <string>

namespace Oxel {
class StringBuffer;
}

// The text of a file name held in a StringBuffer, as UTF-16, up to its
// terminator: UTF-16 names unit by unit, any other encoding as UTF-8.
std::u16string nameText(const Oxel::StringBuffer& name);
