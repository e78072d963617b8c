#pragma once

#include "oxel/FormatCodecApiVersionInterface.h"
#include "oxel/HeapOperators.h"
#include "oxel/ImageFormatCodec.h"

// The codec-interface version TargaFormatCodec was written against: 6.0.
class TargaFormatCodecApiVersion : public Oxel::FormatCodecApiVersionInterface {
 public:
  ~TargaFormatCodecApiVersion() override;
  int getApiMajor() const override;
  int getApiMinor() const override;
  static TargaFormatCodecApiVersion& instance();
};

// The Truevision Targa codec: colour-mapped, true-colour and gray images,
// uncompressed or run-length encoded, read; written uncompressed. Targa files
// have no leading signature, so the codec asks to be tried last. Stateless.
class TargaFormatCodec : public Oxel::ImageFormatCodec, public Oxel::HeapOperators {
 public:
  static constexpr const char* kVersionRecord = ",6,0,1,0,103,8,TargaFormatCodec,GRANITEHARVESTS";

  TargaFormatCodec();
  ~TargaFormatCodec() override;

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
  // Sides 1 to 65534; RGB, palette or gray models of 8, 24 or 32 bits.
  bool canWrite(const Oxel::DataModel& model, int width, int height) override;
  Oxel::ReadImageFileInterface* openReadFile(const Oxel::FileSpecifier& file,
                                             RelatedFileResolver* resolver) override;
  Oxel::ReadImageFileInterface* openReadFileNoResolver(const Oxel::FileSpecifier& file) override;
  Oxel::WriteImageFileInterface* createWriteFile() override;
  Oxel::ReadImageFileInterface* reopenReadFile(Oxel::ReadImageFileInterface& other) override;
};
