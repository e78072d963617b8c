/*
 * Gives the registry tests a codec whose part in the session's choice is set entirely by its
 * constructor: the answer, the weak-signature flag and the API major. The session calls identify,
 * and the test then reads the two public fields to see whether the codec was reached and with
 * which resolver.
 */
#pragma once

#include <vector>

#include "oxel/CodecTypes.h"
#include "oxel/FileSpecifier.h"
#include "oxel/ImageFormatCodec.h"
#include "oxel/StringBuffer.h"

// A codec that only identifies: it gives a fixed answer and records how it
// was asked. Nothing can be read or written through it.
class IdentifyingCodec : public Oxel::ImageFormatCodec {
 public:
  // The defaults make a codec that registers, since 6 is the major the session accepts, but that
  // claims no file.
  explicit IdentifyingCodec(IdentifyResult answer = IdentifyResultNotThisFormat,
                            bool weakSignature = false, int apiMajor = 6)
      : answer_(answer), weak_(weakSignature), apiMajor_(apiMajor) {}

  int identifyCalls = 0;
  // Stays null until the first identify call, and a call may also pass null, so read it together
  // with identifyCalls.
  RelatedFileResolver* lastResolver = nullptr;

  int getVersion(int& major, int& minor, int& build) override {
    major = 1;
    minor = 0;
    build = 103;
    return build;
  }
  void getApiVersion(int& major, int& minor) override {
    major = apiMajor_;
    minor = 0;
  }
  // Reading is announced although each way of opening a file returns null, so a test may use this
  // codec for choosing but not for opening.
  int getCapabilities() override { return CodecCapabilitiesRead; }
  bool canCreateFile(const Oxel::FileSpecifier&) override { return false; }
  bool hasWeakSignature() override { return weak_; }
  bool referencesOtherFiles() override { return false; }
  bool getReservedFlag() override { return false; }
  bool supportsFeature(int) override { return false; }
  bool supportsProperty(int, const Oxel::StringBuffer*) override { return false; }
  int getExtensionCount() override { return 0; }
  bool getExtension(int, Oxel::StringBuffer&) override { return false; }
  bool getName(Oxel::StringBuffer&) override { return false; }
  bool getDescription(Oxel::StringBuffer&) override { return false; }
  void getCreditText(Oxel::StringBuffer&) override {}
  // The file is ignored, so the answer is the same for any name and no file has to exist.
  IdentifyResult identify(const Oxel::FileSpecifier&, RelatedFileResolver* resolver) override {
    ++identifyCalls;
    lastResolver = resolver;
    return answer_;
  }
  bool canWrite(const Oxel::DataModel&, int, int) override { return false; }
  Oxel::ReadImageFileInterface* openReadFile(const Oxel::FileSpecifier&,
                                             RelatedFileResolver*) override {
    return nullptr;
  }
  Oxel::ReadImageFileInterface* openReadFileNoResolver(const Oxel::FileSpecifier&) override {
    return nullptr;
  }
  Oxel::WriteImageFileInterface* createWriteFile() override { return nullptr; }
  Oxel::ReadImageFileInterface* reopenReadFile(Oxel::ReadImageFileInterface&) override {
    return nullptr;
  }

 private:
  IdentifyResult answer_;
  bool weak_;
  int apiMajor_;
};
