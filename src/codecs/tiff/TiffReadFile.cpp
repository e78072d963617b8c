/*
 * Counts the frames of a TIFF file or seekable stream once, at construction, and later opens
 * single frames by index. Each constructor walks the directories through a temporary handle,
 * filling two parallel tables, and closes it again; frames open handles of their own.
 * findFrameDirectory turns an index into a directory and band from these tables, and openFrame
 * builds the frame from that. A stream is shared with its frames through one counted holder. A
 * source that cannot be opened leaves the tables empty, so the count is 0.
 */
#include "codecs/tiff/TiffReadFile.h"

#include <tiffio.h>

#include <memory>
#include <string>

#include "codecs/common/NameText.h"
#include "codecs/tiff/TiffFormatCodec.h"
#include "codecs/tiff/TiffReadFileFrame.h"
#include "codecs/tiff/TiffStreams.h"
#include "oxel/CorrelationPropertySetIterator.h"
#include "oxel/DataStreamInterface.h"
#include "oxel/Exceptions.h"

TiffStreamUsers::~TiffStreamUsers() {
  if (stream_) stream_->close();
}

TiffReadFile::TiffReadFile(TiffFormatCodec* codec, const Oxel::FileSpecifier& image,
                           CorrelationPropertySetIterator* correlations)
    : codec_(codec), image_(image), correlations_(correlations) {
  const std::u16string path = nameText(image_.getName());
  TIFF* tif = path.empty() ? nullptr : XTIFFOpen(path.c_str(), "r");
  if (!tif) return;
  countFrames(tif);
  TIFFClose(tif);
}

TiffReadFile::TiffReadFile(TiffFormatCodec* codec, Oxel::DataStreamInterface* stream)
    : codec_(codec) {
  auto* seekable = dynamic_cast<Oxel::SeekableDataStreamInterface*>(stream);
  // Raised before stream_ is set, so a refused stream is not closed here. A null stream ends here
  // as well, since the cast yields null.
  if (!seekable) Oxel::raiseRoot("Non-seekable streaming interface used");
  stream_ = std::make_shared<TiffStreamUsers>(seekable);
  TIFF* tif = openTiffOnStream(seekable, "TIFF_STREAM", "r");
  if (!tif) return;
  countFrames(tif);
  TIFFClose(tif);
}

TiffReadFile::~TiffReadFile() { delete correlations_; }

// Expects a freshly opened handle on directory 0, as d counts along with TIFFReadDirectory.
// Rejected directories still advance d: frame counts of 1, 0 and 3 give the tables {0, 2} and {1,
// 3} and a total of 4.
void TiffReadFile::countFrames(TIFF* tif) {
  const bool allowLzw = codec_ && codec_->getGeoTiffMode() > 0;
  for (int d = 0;; ++d) {
    bool bandFile = false;
    const int frames = countDirectoryFrames(tif, d, true, allowLzw, bandFile);
    if (frames > 0) {
      directories_.push_back(d);
      frameCounts_.push_back(frames);
      total_ += frames;
    }
    if (TIFFReadDirectory(tif) != 1) break;
  }
}

Oxel::ImageFormatCodec* TiffReadFile::getCodec() { return codec_; }

const Oxel::FileSpecifier* TiffReadFile::getFileSpecifier() { return &image_; }

int TiffReadFile::getFileCount() { return 1; }

Oxel::FileSpecifier TiffReadFile::getFileSpecifierAt(int) { return image_; }

int TiffReadFile::getFrameCount() { return total_; }

// Walks the running sum of the counts. With directories {0, 2} and counts {1, 3}, index 2 falls in
// directory 2 as band 1, with several true.
bool TiffReadFile::findFrameDirectory(int index, int& directory, int& band, bool& several) const {
  if (index < 0 || index >= total_) return false;
  int first = 0;
  for (std::size_t i = 0; i < directories_.size(); ++i) {
    if (index < first + frameCounts_[i]) {
      directory = directories_[i];
      band = index - first;
      several = frameCounts_[i] > 1;
      return true;
    }
    first += frameCounts_[i];
  }
  return false;
}

Oxel::ReadImageFileFrameInterface* TiffReadFile::openFrame(int index) {
  int directory = 0, band = 0;
  bool several = false;
  if (!findFrameDirectory(index, directory, band, several)) return nullptr;
  const bool modeFlag = codec_ && codec_->getGeoTiffMode() > 0;
  std::unique_ptr<TiffReadFileFrame> frame;
  if (stream_) {
    if (!stream_->stream()->open(Oxel::DataStreamModeRead)) return nullptr;
    frame = std::make_unique<TiffReadFileFrame>(this, stream_, directory, band, index, codec_,
                                                modeFlag);
  } else {
    // The frame deletes its correlations, so each one gets a copy and the file keeps its own.
    std::unique_ptr<CorrelationPropertySetIterator> correlations(
        correlations_ ? new CorrelationPropertySetIterator(*correlations_) : nullptr);
    frame = std::make_unique<TiffReadFileFrame>(this, image_, directory, band, index,
                                                correlations.release(), codec_, modeFlag);
  }
  if (!frame->isOpen()) return nullptr;
  return frame.release();
}
