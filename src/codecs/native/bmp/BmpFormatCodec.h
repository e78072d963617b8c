#pragma once

#include "oxel/HeapOperators.h"
#include "oxel/ImageFormatCodec.h"
#include "oxel/ImageFormatCodecStreamingInterface.h"

// The Windows bitmap codec: identification and reading of BMP files (1, 4, 8,
// 16, 24 and 32 bits, RLE8 and RLE4), from files or from seekable streams,
// and writing of uncompressed files (1, 4, 8 and 24 bits). It holds no state.
class BmpFormatCodec : public Oxel::ImageFormatCodec,
                       public Oxel::ImageFormatCodecStreamingInterface,
                       public Oxel::HeapOperators {
 public:
  static constexpr const char* kVersionRecord = ",6,0,1,0,103,8,BmpFormatCodec,GRANITEHARVESTS";

  BmpFormatCodec();
  ~BmpFormatCodec() override;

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
  // Sides 1 to 2^31 - 2: RGB (32-bit data, 24 or 32 bits), palette or gray
  // (8-bit data, 2, 4 or 8 bits) and bitonal (1-bit data) models whose file
  // would not exceed 2^31 - 1 bytes.
  bool canWrite(const Oxel::DataModel& model, int width, int height) override;
  Oxel::ReadImageFileInterface* openReadFile(const Oxel::FileSpecifier& file,
                                             RelatedFileResolver* resolver) override;
  Oxel::ReadImageFileInterface* openReadFileNoResolver(const Oxel::FileSpecifier& file) override;
  Oxel::WriteImageFileInterface* createWriteFile() override;
  Oxel::ReadImageFileInterface* reopenReadFile(Oxel::ReadImageFileInterface& other) override;

  Oxel::ReadImageFileInterface* openReadFile(Oxel::DataStreamInterface* stream) override;
  Oxel::WriteImageFileInterface* createWriteFile(Oxel::DataStreamInterface* stream) override;
};
