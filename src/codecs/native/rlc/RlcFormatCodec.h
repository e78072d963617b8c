/*
 * Lets the Oxel framework recognise RLC rasters and open them for reading. A host normally calls
 * identify on a file first and then one of the open methods, which return a reader for it. The
 * second class answers separately which codec-interface version applies, through one shared
 * instance.
 */
#pragma once

#include "oxel/FormatCodecApiVersionInterface.h"
#include "oxel/HeapOperators.h"
#include "oxel/ImageFormatCodec.h"

// The RLC codec: reads bitonal run-length rasters, with an optional raster
// trailer at the end of the file. Read only; it holds no state.
class RlcFormatCodec : public Oxel::ImageFormatCodec, public Oxel::HeapOperators {
 public:
  static constexpr const char* kVersionRecord = ",6,0,1,0,103,8,RlcFormatCodec,GRANITEHARVESTS";

  RlcFormatCodec();
  ~RlcFormatCodec() override;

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
  // RlcReadFile also calls this from its constructor, for each file named by a trailer reference,
  // and passes a null resolver there. The implementation must therefore accept null and must not
  // depend on a resolver to reach its verdict.
  IdentifyResult identify(const Oxel::FileSpecifier& file, RelatedFileResolver* resolver) override;
  bool canWrite(const Oxel::DataModel& model, int width, int height) override;
  // RlcReadFile keeps the codec as a plain pointer and hands it out through getCodec without
  // deleting it, so a codec must outlive its readers.
  Oxel::ReadImageFileInterface* openReadFile(const Oxel::FileSpecifier& file,
                                             RelatedFileResolver* resolver) override;
  Oxel::ReadImageFileInterface* openReadFileNoResolver(const Oxel::FileSpecifier& file) override;
  Oxel::WriteImageFileInterface* createWriteFile() override;
  Oxel::ReadImageFileInterface* reopenReadFile(Oxel::ReadImageFileInterface& other) override;
};

// The codec-interface version RlcFormatCodec was written against: 6.0.
class RlcFormatCodecApiVersion : public Oxel::FormatCodecApiVersionInterface {
 public:
  ~RlcFormatCodecApiVersion() override;
  int getApiMajor() const override;
  int getApiMinor() const override;
  static RlcFormatCodecApiVersion& instance();
};
