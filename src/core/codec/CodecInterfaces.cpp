// Out-of-line destructors of the codec interfaces, so that their type
// identity lives in this module and dynamic_cast works across its boundary.
#include "oxel/DataStreamInterface.h"
#include "oxel/DirectTileReadInterface.h"
#include "oxel/FormatCodecApiVersionInterface.h"
#include "oxel/ImageFormatCodec.h"
#include "oxel/ImageFormatCodecStreamingInterface.h"
#include "oxel/ReadImageFileFrameInterface.h"
#include "oxel/ReadImageFileInterface.h"
#include "oxel/RelatedFileResolver.h"
#include "oxel/RowIteratorInterface.h"
#include "oxel/SubSamplingInterface.h"
#include "oxel/WriteImageFileFrameInterface.h"
#include "oxel/WriteImageFileInterface.h"

namespace Oxel {

// A derived destructor calls its base destructor, so each of these needs a body even though it
// does nothing. An interface that declares its destructor without defining it fails to link once a
// codec derives from it. Keep each definition in a single source file, since a second one would
// break the one-definition rule.
ImageFormatCodec::~ImageFormatCodec() = default;
ImageFormatCodecStreamingInterface::~ImageFormatCodecStreamingInterface() = default;
FormatCodecApiVersionInterface::~FormatCodecApiVersionInterface() = default;
ReadImageFileInterface::~ReadImageFileInterface() = default;
ReadImageFileFrameInterface::~ReadImageFileFrameInterface() = default;
DirectTileReadInterface::~DirectTileReadInterface() = default;
SubSamplingInterface::~SubSamplingInterface() = default;
RowIteratorInterface::~RowIteratorInterface() = default;
SubRegionRowIteratorInterface::~SubRegionRowIteratorInterface() = default;
SubSamplingRowIteratorInterface::~SubSamplingRowIteratorInterface() = default;
WriteImageFileInterface::~WriteImageFileInterface() = default;
WriteImageFileFrameInterface::~WriteImageFileFrameInterface() = default;
DataStreamInterface::~DataStreamInterface() = default;
SeekableDataStreamInterface::~SeekableDataStreamInterface() = default;

}  // namespace Oxel

// Defined after the namespace closes because this class is declared at global scope, unlike the
// interfaces above.
RelatedFileResolver::~RelatedFileResolver() = default;
