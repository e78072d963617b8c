#pragma once

#include "oxel/HeapOperators.h"
#include "oxel/ImageFormatCodec.h"

// The PICT codec: identification of QuickDraw pictures (versions 1 and 2)
// and reading of their pixel images as 8-bit palette or RGB. Read only; it
// holds no state.
class PictFormatCodec : public Oxel::ImageFormatCodec, public Oxel::HeapOperators {
 public:
  static constexpr const char* kVersionRecord = ",6,0,1,0,103,8,PictFormatCodec,GRANITEHARVESTS";

  PictFormatCodec();
  ~PictFormatCodec() override;

  int getVersion(int& major, int& minor, int& build) override;
  void getApiVersion(int& major, int& minor) override;
  int getCapabilities() override;
  bool canCreateFile(const Oxel::FileSpecifier& file) override;
  bool hasWeakSignature() override;
  bool referencesOtherFiles() override;
  bool getReservedFlag() override;
  bool supportsFeature(int feature) override;
  // Only correlations (kind 7).
  bool supportsProperty(int kind, const Oxel::StringBuffer* name) override;
  int getExtensionCount() override;
  bool getExtension(int index, Oxel::StringBuffer& out) override;
  bool getName(Oxel::StringBuffer& out) override;
  bool getDescription(Oxel::StringBuffer& out) override;
  void getCreditText(Oxel::StringBuffer& out) override;
  // 2 when the file cannot be mapped or fails the quick test; otherwise 0
  // when a reader ends valid, 1 when not.
  IdentifyResult identify(const Oxel::FileSpecifier& file, RelatedFileResolver* resolver) override;
  bool canWrite(const Oxel::DataModel& model, int width, int height) override;
  Oxel::ReadImageFileInterface* openReadFile(const Oxel::FileSpecifier& file,
                                             RelatedFileResolver* resolver) override;
  Oxel::ReadImageFileInterface* openReadFileNoResolver(const Oxel::FileSpecifier& file) override;
  Oxel::WriteImageFileInterface* createWriteFile() override;
  Oxel::ReadImageFileInterface* reopenReadFile(Oxel::ReadImageFileInterface& other) override;
};
