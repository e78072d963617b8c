#pragma once

#include "oxel/HeapOperators.h"
#include "oxel/ImageFormatCodec.h"

// The FLIC codec: identification of FLI and FLC animations and reading of
// their first frame as an 8-bit palette image. Read only; it holds no state
// and offers no properties.
class FlicFormatCodec : public Oxel::ImageFormatCodec, public Oxel::HeapOperators {
 public:
  static constexpr const char* kVersionRecord = ",6,0,1,0,103,8,FlicFormatCodec,GRANITEHARVESTS";

  FlicFormatCodec();
  ~FlicFormatCodec() override;

  int getVersion(int& major, int& minor, int& build) override;
  void getApiVersion(int& major, int& minor) override;
  int getCapabilities() override;
  // A read-only codec: false.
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
  // 0 when the 16-bit value at offset 4 is 0xAF11 (FLI) or 0xAF12 (FLC); 2
  // otherwise, also for a file that cannot be opened or is shorter than that.
  IdentifyResult identify(const Oxel::FileSpecifier& file, RelatedFileResolver* resolver) override;
  // A read-only codec: false.
  bool canWrite(const Oxel::DataModel& model, int width, int height) override;
  Oxel::ReadImageFileInterface* openReadFile(const Oxel::FileSpecifier& file,
                                             RelatedFileResolver* resolver) override;
  Oxel::ReadImageFileInterface* openReadFileNoResolver(const Oxel::FileSpecifier& file) override;
  Oxel::WriteImageFileInterface* createWriteFile() override;
  Oxel::ReadImageFileInterface* reopenReadFile(Oxel::ReadImageFileInterface& other) override;
};
