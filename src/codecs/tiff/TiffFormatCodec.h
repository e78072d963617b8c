#pragma once

#include <tiffio.h>

#include "oxel/HeapOperators.h"
#include "oxel/ImageFormatCodec.h"
#include "oxel/ImageFormatCodecStreamingInterface.h"
#include "oxel/PixelTypes.h"
#include "oxel/StringBuffer.h"

namespace Oxel {
class StringBuffer;
}

// The TIFF codec over libtiff (GeoTIFF through libgeotiff). mode 0: no LZW;
// 1: LZW; 2: LZW and GeoTIFF. Accepted directories are frames in directory
// order; a grey directory of several 8- or 16-bit samples gives one frame per
// sample.
class TiffFormatCodec : public Oxel::ImageFormatCodec,
                        public Oxel::ImageFormatCodecStreamingInterface,
                        public Oxel::HeapOperators {
 public:
  static constexpr const char* kVersionRecord =
      ",6,0,1,5,103,8,TiffFormatCodec,GRANITEHARVESTS";

  // Also switches libtiff's process-wide handlers off.
  explicit TiffFormatCodec(int mode);
  ~TiffFormatCodec() override;

  int getVersion(int& major, int& minor, int& build) override;
  void getApiVersion(int& major, int& minor) override;
  int getCapabilities() override;
  bool canCreateFile(const Oxel::FileSpecifier& file) override;
  bool hasWeakSignature() override;
  bool referencesOtherFiles() override;
  bool getReservedFlag() override;
  bool supportsFeature(int feature) override;
  bool supportsProperty(int kind, const Oxel::StringBuffer* name) override;
  int getExtensionCount() override;
  bool getExtension(int index, Oxel::StringBuffer& out) override;
  bool getName(Oxel::StringBuffer& out) override;
  bool getDescription(Oxel::StringBuffer& out) override;
  void getCreditText(Oxel::StringBuffer& out) override;
  IdentifyResult identify(const Oxel::FileSpecifier& file, RelatedFileResolver* resolver) override;
  bool canWrite(const Oxel::DataModel& model, int width, int height) override;
  Oxel::ReadImageFileInterface* openReadFile(const Oxel::FileSpecifier& file,
                                             RelatedFileResolver* resolver) override;
  Oxel::ReadImageFileInterface* openReadFileNoResolver(const Oxel::FileSpecifier& file) override;
  // A TIFF write file to a path (set with setOutputFile).
  Oxel::WriteImageFileInterface* createWriteFile() override;
  Oxel::ReadImageFileInterface* reopenReadFile(Oxel::ReadImageFileInterface& other) override;

  // A read file over the stream; it must be seekable (the read file checks).
  Oxel::ReadImageFileInterface* openReadFile(Oxel::DataStreamInterface* stream) override;
  // Always null: TIFF files are written to paths only.
  Oxel::WriteImageFileInterface* createWriteFile(Oxel::DataStreamInterface* stream) override;

  // Ids 0 to 16: the name of that TIFF custom property, true; false otherwise.
  bool getCustomPropertyName(int id, Oxel::StringBuffer& out);
  // 2 with GeoTIFF, 1 with LZW only, 0.
  int getGeoTiffMode() const;

  // "$TIFF_Private_Tag#%05d" of the tag taken as an unsigned 16-bit number.
  static void getPrivateTagName(int tag, Oxel::StringBuffer& out);
  // The process-wide GeoTIFF table-folder setting.
  static void getGeoTiffCsvFolder(Oxel::StringBuffer& out);

 private:
  bool lzwAllowed_;
  bool geoTiffMode_;
};

// Frames a directory gives (0: skipped). bandFile is set for a band-list file,
// which is not read as TIFF at all. The handle ends on that directory.
int countDirectoryFrames(TIFF* handle, int directory, bool allowReduced, bool allowLzw,
                         bool& bandFile);

// Makes the directory current; nothing is re-read when it already is.
bool selectTiffDirectory(TIFF* handle, int directory);

// The process-wide GeoTIFF table folder (UTF-16 or empty). No operation of the
// library sets it: the GeoTIFF reader stores the folder it was given. Read
// and written under a lock of its own; the reader gets a copy.
Oxel::StringBuffer geoTiffCsvFolderSetting();
void setGeoTiffCsvFolderSetting(const Oxel::StringBuffer& folder);

// The data type that holds samples of that many bits: 1, 8, 16, 32 or 64.
DataType dataTypeOfBits(int bits);
