#pragma once

#include "oxel/Export.h"

class PagingFileProvider;
class ProgressCallback;
class RelatedFileResolver;

namespace Oxel {

class FileSpecifier;
class FormatCodecApiVersionInterface;
class Image;
class ImageFormatCodec;

// The settings of the library session. Apart from the allocator operations of
// OXELSettingsInterfaceEx they are plain stores, meant to be made before any
// image is loaded.
class OXEL_API OXELSettingsInterface {
 public:
  // Adds a paging file of at most maximumBytes to the page volume; 0 means
  // three quarters of the free space of its volume. A negative maximum, or a
  // session without a page volume, answers false.
  virtual bool addPagingFile(const FileSpecifier& path, int maximumBytes) = 0;
  // Rebuilds the tile heap with a budget in KiB (0: automatic) and answers
  // the job manager's answer.
  virtual int setMemoryBudget(int kib) = 0;
  virtual int getMemoryBudget() = 0;
  // True when the version's API major number is 6.
  virtual bool isApiVersionSupported(FormatCodecApiVersionInterface& version) = 0;
  // Appends the codec when its API major number is 6; false otherwise. The
  // session does not own the codecs; registration order is identification order.
  virtual bool registerCodec(ImageFormatCodec* codec) = 0;
  virtual int getNumCodecs() = 0;
  // Null for an index outside 0 .. count - 1.
  virtual ImageFormatCodec* getCodec(int index) = 0;
  // Each setter returns the object it replaces. The session deletes the
  // resolver installed when it is destroyed.
  virtual RelatedFileResolver* setRelatedFileResolver(RelatedFileResolver* resolver) = 0;
  virtual PagingFileProvider* setPagingFileProvider(PagingFileProvider* provider) = 0;
  virtual ProgressCallback* setProgressCallback(ProgressCallback* callback) = 0;
  // Paging mode of tiled images: 0 large images load on demand and their
  // tiles are written to the page volume; 1 on demand without writing tiles
  // to the page volume; 2 no on-demand loading. Only while no image is
  // registered, else an OXELSettingsException thrown as an OXELException
  // pointer. Other values are ignored.
  virtual void setPagingMode(int mode) = 0;
  virtual int getPagingMode() = 0;
  virtual void disableDirectRead(bool disable) = 0;
  virtual bool isDirectReadEnabled() = 0;
  // What a tiled image does with its read descriptor once loaded: 0 drops
  // it, 1 keeps it, 2 keeps it when its read capability is 2 (sub-sampling).
  // Other values are ignored.
  virtual void setDescriptorRetention(int mode) = 0;
  virtual int getDescriptorRetention() = 0;
  // Makes every tiled image read from the same source as image close its file
  // and move its delay-loaded tiles into the page volume.
  virtual void detachFromFile(Image& image) = 0;
  // The library's version; answers the build.
  virtual int getVersion(int& apiMajor, int& apiMinor, int& major, int& minor, int& build) = 0;
  virtual ~OXELSettingsInterface();
};

}  // namespace Oxel
