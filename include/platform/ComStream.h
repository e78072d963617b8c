#pragma once

// The small part of the component object model a host hands the library as
// a stream source: interface identifiers, IUnknown and the reading half of
// IStream. Written here for hosts on this platform; the layout is the
// library's own.

#include <cstdint>

#include "platform/HResult.h"

// A 128-bit interface identifier.
struct IID {
  std::uint32_t data1;
  std::uint16_t data2;
  std::uint16_t data3;
  std::uint8_t data4[8];
};

inline bool operator==(const IID& a, const IID& b) {
  if (a.data1 != b.data1 || a.data2 != b.data2 || a.data3 != b.data3) return false;
  for (int i = 0; i < 8; ++i)
    if (a.data4[i] != b.data4[i]) return false;
  return true;
}

// {0000000C-0000-0000-C000-000000000046}
inline constexpr IID IID_IStream = {0x0000000C, 0x0000, 0x0000,
                                    {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// Reference-counted interface base. QueryInterface takes a reference on the
// interface it hands out.
class IUnknown {
 public:
  virtual HRESULT QueryInterface(const IID& iid, void** object) = 0;
  virtual std::uint32_t AddRef() = 0;
  virtual std::uint32_t Release() = 0;

 protected:
  ~IUnknown() = default;
};

// Seek origins of IStream::Seek.
enum StreamSeek : std::uint32_t {
  STREAM_SEEK_SET = 0,
  STREAM_SEEK_CUR = 1,
  STREAM_SEEK_END = 2,
};

// A byte stream: Read answers S_OK when every byte asked for arrived, S_FALSE
// with fewer at the end of the stream, a failure code otherwise; Seek moves
// to offset from the origin and reports the new position.
class IStream : public IUnknown {
 public:
  virtual HRESULT Read(void* buffer, std::uint32_t bytes, std::uint32_t* read) = 0;
  virtual HRESULT Seek(std::int64_t offset, std::uint32_t origin, std::uint64_t* newPosition) = 0;

 protected:
  ~IStream() = default;
};
