#pragma once

#include "oxel/HeapOperators.h"
#include "oxel/ImageFormatCodec.h"
#include "oxel/ImageFormatCodecStreamingInterface.h"

// The JPEG (JFIF) codec over libjpeg: reads gray and RGB frames (YCbCr, RGB,
// CMYK and YCCK files become RGB) with their density and comments, writes
// gray and RGB images with quality, density and comments, from and to files
// or data streams, with the side-file correlations of files. It holds no
// state.
class JfifFormatCodec : public Oxel::ImageFormatCodec,
                        public Oxel::ImageFormatCodecStreamingInterface,
                        public Oxel::HeapOperators {
 public:
  static constexpr const char* kVersionRecord = ",6,0,1,1,103,8,JfifFormatCodec,GRANITEHARVESTS";

  JfifFormatCodec();
  ~JfifFormatCodec() override;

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
  // 2 for anything that does not start FF D8 FF; 1 for headers the library
  // does not accept whole, arithmetic-coded files and other fatal library
  // errors; header errors of a damaged file (a bogus segment length and the
  // like) raise FormatCodecException "Corrupt image file" (8).
  IdentifyResult identify(const Oxel::FileSpecifier& file, RelatedFileResolver* resolver) override;
  // 1 to 65534 pixels each way; RGB of 32-bit storage with 24 or 32 bits, or
  // 8-bit gray.
  bool canWrite(const Oxel::DataModel& model, int width, int height) override;
  Oxel::ReadImageFileInterface* openReadFile(const Oxel::FileSpecifier& file,
                                             RelatedFileResolver* resolver) override;
  Oxel::ReadImageFileInterface* openReadFileNoResolver(const Oxel::FileSpecifier& file) override;
  Oxel::WriteImageFileInterface* createWriteFile() override;
  Oxel::ReadImageFileInterface* reopenReadFile(Oxel::ReadImageFileInterface& other) override;

  // Name of custom property 0 (comment) or 1 (progressive flag); false otherwise.
  virtual bool getCustomPropertyName(int index, Oxel::StringBuffer& out);

  Oxel::ReadImageFileInterface* openReadFile(Oxel::DataStreamInterface* stream) override;
  Oxel::WriteImageFileInterface* createWriteFile(Oxel::DataStreamInterface* stream) override;
};
