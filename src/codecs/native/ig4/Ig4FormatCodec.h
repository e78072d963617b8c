/*
 * Declares a codec that a caller first asks to identify() a file and then to open it, which yields
 * a separate read file object that does the work. The small version class below supplies the
 * numbers that getApiVersion() reports.
 */
#pragma once

#include "oxel/FormatCodecApiVersionInterface.h"
#include "oxel/HeapOperators.h"
#include "oxel/ImageFormatCodec.h"

// The IG4 codec: reads bitonal rasters stored as T.6 strips with a raster
// trailer at the end of the file. Read only; it holds no state.
class Ig4FormatCodec : public Oxel::ImageFormatCodec, public Oxel::HeapOperators {
 public:
  // getVersion() passes this text to codecVersionFromRecord() to obtain its three numbers, so the
  // field layout has to stay as that function expects.
  static constexpr const char* kVersionRecord = ",6,0,1,0,103,8,Ig4FormatCodec,GRANITEHARVESTS";

  Ig4FormatCodec();
  ~Ig4FormatCodec() override;

  int getVersion(int& major, int& minor, int& build) override;
  void getApiVersion(int& major, int& minor) override;
  int getCapabilities() override;
  bool canCreateFile(const Oxel::FileSpecifier& file) override;
  bool hasWeakSignature() override;
  bool referencesOtherFiles() override;
  bool getReservedFlag() override;
  bool supportsFeature(int feature) override;
  // The name may be null and matters only for custom properties.
  bool supportsProperty(int kind, const Oxel::StringBuffer* name) override;
  int getExtensionCount() override;
  bool getExtension(int index, Oxel::StringBuffer& out) override;
  bool getName(Oxel::StringBuffer& out) override;
  bool getDescription(Oxel::StringBuffer& out) override;
  void getCreditText(Oxel::StringBuffer& out) override;
  IdentifyResult identify(const Oxel::FileSpecifier& file, RelatedFileResolver* resolver) override;
  bool canWrite(const Oxel::DataModel& model, int width, int height) override;
  // Returns a newly allocated read file that owns the correlations made for it. The resolver may
  // be null, which is what openReadFileNoResolver() passes.
  Oxel::ReadImageFileInterface* openReadFile(const Oxel::FileSpecifier& file,
                                             RelatedFileResolver* resolver) override;
  Oxel::ReadImageFileInterface* openReadFileNoResolver(const Oxel::FileSpecifier& file) override;
  Oxel::WriteImageFileInterface* createWriteFile() override;
  Oxel::ReadImageFileInterface* reopenReadFile(Oxel::ReadImageFileInterface& other) override;
};

// The codec-interface version Ig4FormatCodec was written against: 6.0.
class Ig4FormatCodecApiVersion : public Oxel::FormatCodecApiVersionInterface {
 public:
  ~Ig4FormatCodecApiVersion() override;
  int getApiMajor() const override;
  int getApiMinor() const override;
  // Shared instance; callers must not delete it.
  static Ig4FormatCodecApiVersion& instance();
};
