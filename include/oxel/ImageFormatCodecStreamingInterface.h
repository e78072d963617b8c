#pragma once

#include "oxel/Export.h"

namespace Oxel {

class DataStreamInterface;
class ReadImageFileInterface;
class WriteImageFileInterface;

// Second base of a codec that reads and writes byte streams; reached by
// dynamic_cast after ImageFormatCodec::supportsFeature answered true for
// CodecFeatureDataStreams. A codec that needs seeking casts the stream to
// SeekableDataStreamInterface.
class OXEL_API ImageFormatCodecStreamingInterface {
 public:
  virtual ~ImageFormatCodecStreamingInterface();
  // Null for a null stream.
  virtual ReadImageFileInterface* openReadFile(DataStreamInterface* stream) = 0;
  // Null when the codec cannot write to streams.
  virtual WriteImageFileInterface* createWriteFile(DataStreamInterface* stream) = 0;
};

}  // namespace Oxel
