#pragma once

#include "oxel/HeapOperators.h"
#include "oxel/ImageFormatCodec.h"
#include "oxel/ImageFormatCodecStreamingInterface.h"

namespace Oxel {
class StringBuffer;
}

// The PNG codec, through libpng: identification, reading (every colour
// type and depth, Adam7 included) and writing of one image per file or
// stream, with the ancillary chunks as properties. It holds no state.
class PngFormatCodec : public Oxel::ImageFormatCodec,
                       public Oxel::ImageFormatCodecStreamingInterface,
                       public Oxel::HeapOperators {
 public:
  static constexpr const char* kVersionRecord = ",6,0,1,1,103,8,PngFormatCodec,GRANITEHARVESTS";

  PngFormatCodec();
  ~PngFormatCodec() override;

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
  // 2: not a path, no file, fewer than 8 bytes or no PNG signature; 3:
  // libpng fails on the chunks up to the image data; 1: a filter or
  // compression method other than 0; else 0. Never throws.
  IdentifyResult identify(const Oxel::FileSpecifier& file, RelatedFileResolver* resolver) override;
  // Only what writeFrame writes right: RGB of 32-bit pixels with 24 or 32
  // bits, palette indexes in bytes, grey bytes of 2, 4 or 8 bits, bitonal
  // packed bits.
  bool canWrite(const Oxel::DataModel& model, int width, int height) override;
  Oxel::ReadImageFileInterface* openReadFile(const Oxel::FileSpecifier& file,
                                             RelatedFileResolver* resolver) override;
  Oxel::ReadImageFileInterface* openReadFileNoResolver(const Oxel::FileSpecifier& file) override;
  Oxel::WriteImageFileInterface* createWriteFile() override;
  Oxel::ReadImageFileInterface* reopenReadFile(Oxel::ReadImageFileInterface& other) override;

  Oxel::ReadImageFileInterface* openReadFile(Oxel::DataStreamInterface* stream) override;
  Oxel::WriteImageFileInterface* createWriteFile(Oxel::DataStreamInterface* stream) override;

  // Ids 0-16 of the custom properties.
  bool isCustomPropertyId(int id);
  bool getCustomPropertyName(int id, Oxel::StringBuffer& out);
};
