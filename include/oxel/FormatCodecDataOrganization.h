#pragma once

#include <cstdint>

#include "oxel/FormatCodecPropertyInterface.h"

enum DataOrganizationKind : std::int32_t {
  DataOrganizationOneBlock = 0,
  DataOrganizationTiles = 1,
  DataOrganizationStrips = 2,
};

namespace Oxel {

// How a file stores its pixels: one block, tiles or strips. Sizes below 1
// are unset and read as their defaults, which codec subclasses supply.
class OXEL_API FormatCodecDataOrganization : public FormatCodecPropertyInterface {
 public:
  explicit FormatCodecDataOrganization(int organization);
  FormatCodecDataOrganization(const FormatCodecDataOrganization& other);
  ~FormatCodecDataOrganization() override;
  FormatCodecDataOrganization* clone() const override;

  virtual int getOrganization() const;
  virtual bool setOrganization(int organization);
  // Each value replaced by its default when below 1.
  virtual bool getTileSize(int& width, int& height) const;
  // False when either is below 1.
  virtual bool setTileSize(int width, int height);
  // The default when below 1.
  virtual bool getRowsPerStrip(int& out) const;
  // False when below 1.
  virtual bool setRowsPerStrip(int rows);

 protected:
  std::int32_t tileWidth_ = -1;
  std::int32_t defaultTileWidth_ = -1;
  std::int32_t tileHeight_ = -1;
  std::int32_t defaultTileHeight_ = -1;
  std::int32_t rowsPerStrip_ = -1;
  std::int32_t defaultRowsPerStrip_ = -1;
  std::int32_t defaultOrganization_;
  std::int32_t organization_;
};

}  // namespace Oxel
