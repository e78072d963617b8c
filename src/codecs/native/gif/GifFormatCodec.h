#pragma once

#include "oxel/HeapOperators.h"
#include "oxel/ImageFormatCodec.h"

// The GIF codec: identification and reading of the first image of GIF87a and
// GIF89a files as an 8-bit palette image. Read only; it holds no state.
class GifFormatCodec : public Oxel::ImageFormatCodec, public Oxel::HeapOperators {
 public:
  static constexpr const char* kVersionRecord = ",6,0,1,1,103,8,GifFormatCodec,GRANITEHARVESTS";

  GifFormatCodec();
  ~GifFormatCodec() override;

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
  // 0 for the signature GIF87a or GIF89a; 2 otherwise, also for a file that
  // cannot be opened or is shorter than a signature.
  IdentifyResult identify(const Oxel::FileSpecifier& file, RelatedFileResolver* resolver) override;
  bool canWrite(const Oxel::DataModel& model, int width, int height) override;
  Oxel::ReadImageFileInterface* openReadFile(const Oxel::FileSpecifier& file,
                                             RelatedFileResolver* resolver) override;
  Oxel::ReadImageFileInterface* openReadFileNoResolver(const Oxel::FileSpecifier& file) override;
  Oxel::WriteImageFileInterface* createWriteFile() override;
  Oxel::ReadImageFileInterface* reopenReadFile(Oxel::ReadImageFileInterface& other) override;
};
