#pragma once

#include "oxel/Export.h"

namespace Oxel {
class StringBuffer;
}  // namespace Oxel

// The codec texts (names, extensions, descriptions, property names) by
// resource id. Answers true with the UTF-16 text and its terminator
// (encoding 2) when a text is known; otherwise out becomes an empty 8-bit
// text (one zero byte, encoding 0) and the answer is false.
OXEL_API bool loadCodecString(int id, Oxel::StringBuffer& out);

// The block of string ids each codec takes its texts from; the id of each
// text is the codec's own business.
struct CodecStringBlock {
  int first;
  int last;
};

inline constexpr CodecStringBlock CodecStringsBmp{101, 106};
inline constexpr CodecStringBlock CodecStringsCals{1100, 1118};
inline constexpr CodecStringBlock CodecStringsFlic{3100, 3104};
inline constexpr CodecStringBlock CodecStringsGif{5100, 5103};
inline constexpr CodecStringBlock CodecStringsIg4{6100, 6121};
inline constexpr CodecStringBlock CodecStringsJpeg{7100, 7112};
inline constexpr CodecStringBlock CodecStringsPcx{8100, 8102};
inline constexpr CodecStringBlock CodecStringsPict{10100, 10104};
inline constexpr CodecStringBlock CodecStringsPng{11100, 11169};
inline constexpr CodecStringBlock CodecStringsRlc{12100, 12103};
inline constexpr CodecStringBlock CodecStringsTarga{13100, 13103};
inline constexpr CodecStringBlock CodecStringsTiff{14100, 14220};
inline constexpr CodecStringBlock CodecStringsCorrelation{15117, 15122};
