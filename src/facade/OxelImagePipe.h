#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "oxel/Velorin.h"

namespace Oxel {
class Image;
}

// The one implementation of ImagePipe. It owns the connected image (the
// source), the images rendering reads (the cache, made from the source on
// the first render), the pixel copy of a raw-pixel connection and, when the
// image was read from a temporary copy, that copy (deleted with the pipe).
class OxelImagePipe : public ImagePipe {
 public:
  // Over a temporary copy at path (empty: none). Takes the source.
  OxelImagePipe(std::u16string path, Oxel::Image* source, bool transparent) noexcept;
  // Over a raw-pixel copy that the source reads. Takes both.
  OxelImagePipe(Oxel::Image* source, bool transparent,
                std::unique_ptr<unsigned char[]> ownedPixels) noexcept;
  // Deletes the cached images and the source, then the temporary copy, then
  // the pixel copy.
  ~OxelImagePipe() override;
  OxelImagePipe(const OxelImagePipe&) = delete;
  OxelImagePipe& operator=(const OxelImagePipe&) = delete;

  // The first render builds the cached image from the source; a turned
  // render promotes it to 32-bit RGBA, once, and makes the pipe transparent.
  HRESULT render(RenderParameters parameters) override;

  // The size of the cached image, or of the source before the first render.
  int* getSize(int size[2]) override;
  // On a transparent pipe whose source is RGB and which has cached images, a
  // change of red, green or blue deletes the cached images: the next render
  // builds them again with the new colour.
  void setBackgroundColor(const unsigned char rgba[4]) override;
  // After either index, a transparent pipe over a bitonal image makes value
  // 0 of that image transparent and value 1 opaque.
  HRESULT setColor(int index, const unsigned char rgba[4]) override;
  HRESULT getColor(int index, unsigned char rgba[4]) const override;
  bool isTransparent() const override { return transparent_; }
  // The source's model is bitonal, or, once the source moved into the cache,
  // the cached image's.
  bool isBitonal() const override;

  // The image the pipe renders from: the source, or, once the first render
  // moved it, the cached image. Still the pipe's.
  Oxel::Image* image() const { return currentImage(); }

  // The image was bitonal when it was connected (it stays so after a
  // render promoted the cached image).
  bool wasBitonalAtConnection() const { return bitonalAtConnection_; }

 private:
  static constexpr int kCacheSlots = 6;

  // The image the pipe renders from: the source, or the cached image that
  // replaced it.
  Oxel::Image* currentImage() const;
  void deleteCachedImages();
  // The first render's cached image: over a transparent RGB source, the
  // source's rows with every pixel of alpha 0 given the background colour
  // (the source stays); otherwise the source itself, moved.
  void buildCache();
  // Once per pipe: a cached image of other than 32 bits a pixel is replaced
  // by its rows promoted to 32-bit RGBA. When they cannot be had as such, the
  // cached image stays as it is.
  void promoteToRgba();

  std::u16string path_;
  Oxel::Image* cache_[kCacheSlots] = {};
  Oxel::Image* source_ = nullptr;
  std::uint8_t background_[4] = {255, 255, 255, 255};
  std::uint8_t foreground_[4] = {0, 0, 0, 255};
  bool transparent_ = false;
  bool promoted_ = false;
  bool bitonalAtConnection_ = false;
  std::unique_ptr<unsigned char[]> ownedPixels_;
};
