#pragma once

#include "oxel/CodecTypes.h"
#include "oxel/Export.h"

class RelatedFileResolver;

namespace Oxel {

class DataModel;
class FileSpecifier;
class ReadImageFileInterface;
class StringBuffer;
class WriteImageFileInterface;

// The codec of one image format: identification, capabilities, names, opening
// a file for reading and creating one for writing. A codec may also be an
// ImageFormatCodecStreamingInterface (see CodecFeatureDataStreams). Every
// object its operations return is new and belongs to the caller. Codecs are
// never deleted while registered.
class OXEL_API ImageFormatCodec {
 public:
  virtual ~ImageFormatCodec();
  // Fields 3, 4 and 5 of the codec's version record; answers the build.
  virtual int getVersion(int& major, int& minor, int& build) = 0;
  // The codec-interface version: 6 and 0.
  virtual void getApiVersion(int& major, int& minor) = 0;
  // CodecCapabilities bits.
  virtual int getCapabilities() = 0;
  // A new file can be created at that path; the check leaves no file behind.
  virtual bool canCreateFile(const FileSpecifier& file) = 0;
  // True asks identification to try this codec after all others.
  virtual bool hasWeakSignature() = 0;
  // Files of this format may name other image files.
  virtual bool referencesOtherFiles() = 0;
  virtual bool getReservedFlag() = 0;
  // feature: CodecFeature.
  virtual bool supportsFeature(int feature) = 0;
  // kind: PropertyKind; for kind 0 (custom) the name is compared with the
  // codec's custom property names.
  virtual bool supportsProperty(int kind, const StringBuffer* name) = 0;
  virtual int getExtensionCount() = 0;
  virtual bool getExtension(int index, StringBuffer& out) = 0;
  virtual bool getName(StringBuffer& out) = 0;
  virtual bool getDescription(StringBuffer& out) = 0;
  virtual void getCreditText(StringBuffer& out) = 0;
  // Reads as little of the file as it needs; never throws for a file that is
  // not of its format.
  virtual IdentifyResult identify(const FileSpecifier& file, RelatedFileResolver* resolver) = 0;
  virtual bool canWrite(const DataModel& model, int width, int height) = 0;
  // The resolver serves companion files (side files, referenced images).
  virtual ReadImageFileInterface* openReadFile(const FileSpecifier& file,
                                               RelatedFileResolver* resolver) = 0;
  virtual ReadImageFileInterface* openReadFileNoResolver(const FileSpecifier& file) = 0;
  // A new write file whose output is set afterwards; null for read-only codecs.
  virtual WriteImageFileInterface* createWriteFile() = 0;
  // A second, independent read file on the same file as other.
  virtual ReadImageFileInterface* reopenReadFile(ReadImageFileInterface& other) = 0;
};

}  // namespace Oxel
