#pragma once

#include "oxel/FormatCodecApiVersionInterface.h"
#include "oxel/HeapOperators.h"
#include "oxel/ImageFormatCodec.h"

// The codec-interface version PcxFormatCodec was written against: 6.0.
class PcxFormatCodecApiVersion : public Oxel::FormatCodecApiVersionInterface {
 public:
  ~PcxFormatCodecApiVersion() override;
  int getApiMajor() const override;
  int getApiMinor() const override;
  static PcxFormatCodecApiVersion& instance();
};

// The ZSoft PCX codec: 1-bit, 4-bit, 8-bit, planar and 24-bit images read;
// 1-bit, 8-bit palette and 8-bit gray images written, run-length encoded with
// a version 5 header and the 256-colour trailer. Stateless.
class PcxFormatCodec : public Oxel::ImageFormatCodec, public Oxel::HeapOperators {
 public:
  static constexpr const char* kVersionRecord = ",6,0,1,0,103,8,PcxFormatCodec,GRANITEHARVESTS";

  PcxFormatCodec();
  ~PcxFormatCodec() override;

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
  // Sides 1 to 65536; palette or gray models of 8-bit data and 8 bits,
  // bitonal models of 1-bit data.
  bool canWrite(const Oxel::DataModel& model, int width, int height) override;
  Oxel::ReadImageFileInterface* openReadFile(const Oxel::FileSpecifier& file,
                                             RelatedFileResolver* resolver) override;
  Oxel::ReadImageFileInterface* openReadFileNoResolver(const Oxel::FileSpecifier& file) override;
  Oxel::WriteImageFileInterface* createWriteFile() override;
  Oxel::ReadImageFileInterface* reopenReadFile(Oxel::ReadImageFileInterface& other) override;
};
