#pragma once

#include "oxel/HeapOperators.h"
#include "oxel/ImageFormatCodec.h"
#include "oxel/ImageFormatCodecStreamingInterface.h"

// The CALS raster codec: type 1 files (a 2048-byte text header, then one T.6
// coded bitonal image), read and written through files or callers' streams.
// It holds no state.
class CalsFormatCodec : public Oxel::ImageFormatCodec,
                        public Oxel::ImageFormatCodecStreamingInterface,
                        public Oxel::HeapOperators {
 public:
  static constexpr const char* kVersionRecord = ",6,0,1,1,103,8,CalsFormatCodec,GRANITEHARVESTS";

  CalsFormatCodec();
  ~CalsFormatCodec() override;

  int getVersion(int& major, int& minor, int& build) override;
  void getApiVersion(int& major, int& minor) override;
  int getCapabilities() override;
  bool canCreateFile(const Oxel::FileSpecifier& file) override;
  bool hasWeakSignature() override;
  bool referencesOtherFiles() override;
  bool getReservedFlag() override;
  bool supportsFeature(int feature) override;
  // Density and correlations; custom properties named by a header key.
  bool supportsProperty(int kind, const Oxel::StringBuffer* name) override;
  int getExtensionCount() override;
  bool getExtension(int index, Oxel::StringBuffer& out) override;
  bool getName(Oxel::StringBuffer& out) override;
  bool getDescription(Oxel::StringBuffer& out) override;
  void getCreditText(Oxel::StringBuffer& out) override;
  // "srcdocid:" in record 1 or "dstdocid:" in record 2, then "rtype:" in
  // record 7: 0 for type 1, 1 for another type; 2 otherwise.
  IdentifyResult identify(const Oxel::FileSpecifier& file, RelatedFileResolver* resolver) override;
  // 1-bit data, whatever the size and kind.
  bool canWrite(const Oxel::DataModel& model, int width, int height) override;
  Oxel::ReadImageFileInterface* openReadFile(const Oxel::FileSpecifier& file,
                                             RelatedFileResolver* resolver) override;
  Oxel::ReadImageFileInterface* openReadFileNoResolver(const Oxel::FileSpecifier& file) override;
  Oxel::WriteImageFileInterface* createWriteFile() override;
  Oxel::ReadImageFileInterface* reopenReadFile(Oxel::ReadImageFileInterface& other) override;

  Oxel::ReadImageFileInterface* openReadFile(Oxel::DataStreamInterface* stream) override;
  Oxel::WriteImageFileInterface* createWriteFile(Oxel::DataStreamInterface* stream) override;
};
