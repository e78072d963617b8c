// An example host of the library: connects an image file, renders a window
// of it at a chosen zoom into its own buffer and writes that buffer as a
// 32-bit BMP file. It uses only the library's public header.
//
//   render_to_bmp IMAGE OUTPUT.bmp WIDTH HEIGHT [ZOOM [LEFT TOP]]
//
// The window is WIDTH x HEIGHT pixels; its top-left corner shows the image
// pixel (LEFT, TOP) (default 0 0), and each image pixel is ZOOM window
// pixels wide (default 1). The image is resampled smoothly, bitonal images
// are drawn black on white.

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "oxel/Velorin.h"

namespace {

// UTF-8 to UTF-16; false for bytes that are not UTF-8.
bool toUtf16(const char* text, std::u16string& out) {
  out.clear();
  const auto* s = reinterpret_cast<const unsigned char*>(text);
  while (*s) {
    std::uint32_t c = *s++;
    int more = 0;
    if (c >= 0xF0 && c < 0xF5) {
      c &= 0x07;
      more = 3;
    } else if (c >= 0xE0) {
      c &= 0x0F;
      more = 2;
    } else if (c >= 0xC2 && c < 0xE0) {
      c &= 0x1F;
      more = 1;
    } else if (c >= 0x80) {
      return false;
    }
    for (int i = 0; i < more; ++i) {
      if ((*s & 0xC0) != 0x80) return false;
      c = c << 6 | (*s++ & 0x3F);
    }
    if ((more == 2 && (c < 0x800 || (c >= 0xD800 && c < 0xE000))) ||
        (more == 3 && (c < 0x10000 || c > 0x10FFFF)))
      return false;
    if (c >= 0x10000) {
      c -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
  }
  return true;
}

bool parseInt(const char* text, int low, int& out) {
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(text, &end, 10);
  if (errno || end == text || *end || v < low || v > 65535) return false;
  out = static_cast<int>(v);
  return true;
}

bool parseZoom(const char* text, double& out) {
  char* end = nullptr;
  out = std::strtod(text, &end);
  return end != text && !*end && std::isfinite(out) && out > 0.0 && out <= 1000.0;
}

void put16(std::vector<unsigned char>& b, unsigned v) {
  b.push_back(static_cast<unsigned char>(v));
  b.push_back(static_cast<unsigned char>(v >> 8));
}

void put32(std::vector<unsigned char>& b, std::uint32_t v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}

// Writes B, G, R, A rows (top row first, stride bytes apart) as a 32-bit
// uncompressed BMP, bottom row first as the format stores it.
bool writeBmp(const char* path, const unsigned char* rows, int stride, int width, int height) {
  const std::uint32_t rowBytes = 4u * static_cast<std::uint32_t>(width);
  const std::uint32_t pixelBytes = rowBytes * static_cast<std::uint32_t>(height);
  std::vector<unsigned char> file;
  file.push_back('B');
  file.push_back('M');
  put32(file, 14 + 40 + pixelBytes);
  put32(file, 0);
  put32(file, 14 + 40);
  put32(file, 40);  // header size
  put32(file, static_cast<std::uint32_t>(width));
  put32(file, static_cast<std::uint32_t>(height));  // positive: bottom-up
  put16(file, 1);                                    // planes
  put16(file, 32);                                   // bits per pixel
  put32(file, 0);                                    // no compression
  put32(file, pixelBytes);
  put32(file, 2835);  // 72 dots per inch
  put32(file, 2835);
  put32(file, 0);
  put32(file, 0);
  for (int y = height - 1; y >= 0; --y) {
    const unsigned char* row = rows + static_cast<std::size_t>(y) * stride;
    file.insert(file.end(), row, row + rowBytes);
  }
  std::FILE* out = std::fopen(path, "wb");
  if (!out) return false;
  const bool written = std::fwrite(file.data(), 1, file.size(), out) == file.size();
  return std::fclose(out) == 0 && written;
}

int usage() {
  std::fprintf(stderr,
               "usage: render_to_bmp IMAGE OUTPUT.bmp WIDTH HEIGHT [ZOOM [LEFT TOP]]\n"
               "  renders a WIDTH x HEIGHT window of IMAGE, zoomed by ZOOM (default 1),\n"
               "  whose top-left pixel shows image pixel (LEFT, TOP) (default 0 0),\n"
               "  and writes it as a 32-bit BMP file\n");
  return 1;
}

int fail(const char* what, HRESULT result) {
  std::fprintf(stderr, "render_to_bmp: %s failed (0x%08X)\n", what,
               static_cast<unsigned>(result));
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5 && argc != 6 && argc != 8) return usage();
  std::u16string path;
  int width = 0, height = 0, left = 0, top = 0;
  double zoom = 1.0;
  if (!toUtf16(argv[1], path)) {
    std::fprintf(stderr, "render_to_bmp: the image name is not UTF-8\n");
    return 1;
  }
  if (!parseInt(argv[3], 1, width) || !parseInt(argv[4], 1, height)) return usage();
  if (argc >= 6 && !parseZoom(argv[5], zoom)) return usage();
  if (argc == 8 && (!parseInt(argv[6], 0, left) || !parseInt(argv[7], 0, top))) return usage();

  ImagePipe* pipe = nullptr;
  HRESULT result = Velorin::Connect(path.c_str(), pipe, nullptr, Velorin::ImageRotationNone);
  if (result != S_OK) return fail("connecting the image", result);

  const unsigned char white[4] = {255, 255, 255, 255};
  const unsigned char black[4] = {0, 0, 0, 255};
  pipe->setColor(0, white);
  pipe->setColor(1, black);

  int size[2] = {0, 0};
  pipe->getSize(size);
  const int frame[2] = {static_cast<int>(std::lround(size[0] * zoom)),
                        static_cast<int>(std::lround(size[1] * zoom))};
  if (frame[0] < 1 || frame[1] < 1) {
    Velorin::Disconnect(pipe);
    std::fprintf(stderr, "render_to_bmp: the zoom leaves nothing of the image\n");
    return 1;
  }

  // Format 4 rows are B, G, R, A, their stride padded to 8 bytes.
  const int stride = (4 * width + 7) / 8 * 8;
  std::vector<unsigned char> pixels(static_cast<std::size_t>(stride) * height);
  void* bits = pixels.data();
  RenderParameters request;
  request.frameSize = frame;
  request.originX = -static_cast<int>(std::lround(left * zoom));
  request.originY = -static_cast<int>(std::lround(top * zoom));
  request.width = width;
  request.height = height;
  request.quality = 1;
  request.format = 4;
  request.bits = &bits;
  request.clearBackground = 1;
  result = pipe->render(request);
  Velorin::Disconnect(pipe);
  if (result != S_OK) return fail("rendering", result);

  if (!writeBmp(argv[2], pixels.data(), stride, width, height)) {
    std::fprintf(stderr, "render_to_bmp: cannot write %s\n", argv[2]);
    return 2;
  }
  return 0;
}
