/*
 * Holds how a codec lays out pixel data: an organization code, a tile size and a strip height,
 * stored independently, so setting a size leaves the organization as it was. The sizes have
 * defaults beside the current values, and the getters choose between them.
 */
#include "oxel/FormatCodecDataOrganization.h"

namespace Oxel {

FormatCodecDataOrganization::FormatCodecDataOrganization(int organization)
    : defaultOrganization_(organization), organization_(organization) {
  kind_ = PropertyKindDataOrganization;
  valueType_ = PropertyValueTypeStructured;
  version_ = 1;
}

FormatCodecDataOrganization::FormatCodecDataOrganization(
    const FormatCodecDataOrganization& other) = default;
FormatCodecDataOrganization::~FormatCodecDataOrganization() = default;

FormatCodecDataOrganization* FormatCodecDataOrganization::clone() const {
  return new FormatCodecDataOrganization(*this);
}

int FormatCodecDataOrganization::getOrganization() const { return organization_; }

bool FormatCodecDataOrganization::setOrganization(int organization) {
  organization_ = organization;
  return true;
}

// setTileSize refuses sides below 1, so such a side means that none has been stored yet; the
// default then stands in.
bool FormatCodecDataOrganization::getTileSize(int& width, int& height) const {
  width = tileWidth_ < 1 ? defaultTileWidth_ : tileWidth_;
  height = tileHeight_ < 1 ? defaultTileHeight_ : tileHeight_;
  return true;
}

bool FormatCodecDataOrganization::setTileSize(int width, int height) {
  // Both sides are checked before either is stored: 256 by 0 fails and leaves the earlier pair
  // whole.
  if (width < 1 || height < 1) return false;
  tileWidth_ = width;
  tileHeight_ = height;
  return true;
}

bool FormatCodecDataOrganization::getRowsPerStrip(int& out) const {
  out = rowsPerStrip_ < 1 ? defaultRowsPerStrip_ : rowsPerStrip_;
  return true;
}

bool FormatCodecDataOrganization::setRowsPerStrip(int rows) {
  if (rows < 1) return false;
  rowsPerStrip_ = rows;
  return true;
}

}  // namespace Oxel
