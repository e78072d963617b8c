/*
 * Encodes the rows of a row iterator as T.6 and writes them behind the frame's header. createFrame
 * supplies the frame to be described; writeFrame checks it against the rows, chooses the target
 * and calls writeImage for the actual bytes. A target file made here is removed again unless the
 * image is complete, and correlations are written last. One object makes a single attempt at
 * writing, since written_ is never set back.
 */
#include "codecs/native/cals/CalsWriteFile.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "codecs/common/CCITTEncoder.h"
#include "codecs/common/FormatStreamIo.h"
#include "codecs/common/WriteCorrelations.h"
#include "codecs/native/cals/CalsStreamIo.h"
#include "codecs/native/cals/CalsWriteFileFrame.h"
#include "oxel/CorrelationPropertySetIterator.h"
#include "oxel/CorrelationProtocol.h"
#include "oxel/DataBuffer.h"
#include "oxel/DataStreamInterface.h"
#include "oxel/Exceptions.h"
#include "oxel/RowIteratorInterface.h"
#include "platform/BinaryFile.h"

namespace {

constexpr int kModeT6 = 3;
constexpr int kMostSignificantFirst = 1;

[[noreturn]] void fail(const char* message, int code) {
  Oxel::raise<Oxel::FormatCodecException>(message, code);
}

}  // namespace

CalsWriteFile::CalsWriteFile(Oxel::ImageFormatCodec* codec, Oxel::DataStreamInterface* stream)
    : stream_(stream), codec_(codec) {}

CalsWriteFile::~CalsWriteFile() = default;

Oxel::WriteImageFileFrameInterface* CalsWriteFile::createFrame() {
  std::unique_ptr<CorrelationPropertySetIterator> correlations(
      makeWriteCorrelations(codec_, output_));
  // The set stays owned here until the frame exists, so it is freed if creating the frame throws.
  auto* frame = new CalsWriteFileFrame(correlations.get());
  correlations.release();
  return frame;
}

Oxel::ImageFormatCodec* CalsWriteFile::getCodec() { return codec_; }

bool CalsWriteFile::setOutputFile(const Oxel::FileSpecifier& file) {
  if (stream_ || file.getKind() != FileSpecifierPath) return false;
  output_ = file;
  return true;
}

const Oxel::FileSpecifier* CalsWriteFile::getFileSpecifier() { return &output_; }
int CalsWriteFile::getFileCount() { return 1; }
Oxel::FileSpecifier CalsWriteFile::getFileSpecifierAt(int) { return output_; }

bool CalsWriteFile::writeImage(Oxel::DataStreamInterface& target, CalsWriteFileFrame& frame,
                               Oxel::RowIteratorInterface& rows) {
  if (!target.write(CalsHeader::kBytes, frame.header().bytes())) return false;

  const int width = frame.width();
  // Rounds up to whole bytes: 10 pixels take 2 bytes, and 16 also take 2.
  const int rowBytes = (width + 7) / 8;
  // A T.6 row of alternating pixels needs close to width bytes; twice that
  // and a margin hold any row, and the buffer is emptied after each one.
  std::vector<std::uint8_t> coded(2 * static_cast<std::size_t>(width) + 64, 0);
  std::unique_ptr<CCITTEncoder> encoder(createCCITTEncoder());
  encoder->init(kModeT6, kMostSignificantFirst, 0, width);
  encoder->start(coded.data(), static_cast<int>(coded.size()));
  // Each call empties the encoder's buffer, even after a failed write, so coded only has to hold
  // the output of one step. Zero pending bytes count as success.
  const auto flush = [&](int pending) {
    const bool written = pending == 0 || target.write(pending, coded.data());
    encoder->resetOutput();
    return written;
  };

  // The iterator's rows may be wider than the packed width, and readRow needs room for a full one,
  // while the encoder reads rowBytes.
  Oxel::DataBuffer row(std::max(rows.getRowBytes(), rowBytes));
  std::memset(row.getData(), 0, static_cast<std::size_t>(row.getSize()));
  rows.start();
  bool complete = true;
  for (int r = 0; r < frame.height() && complete; ++r) {
    rows.readRow(row);
    int produced = 0;
    complete = encoder->encodeRows(row.getData(), rowBytes, &produced) && flush(produced);
    // start has already moved to the first row, so a height of 3 needs two nextRow calls; a third
    // could answer false and spoil a complete image.
    if (complete && r + 1 < frame.height()) complete = rows.nextRow();
  }
  rows.finish();
  if (!complete) return false;
  int produced = 0;
  // Ending the coded stream can still leave bytes to write; a negative count is taken as failure.
  encoder->finish(&produced);
  return produced >= 0 && flush(produced);
}

int CalsWriteFile::writeFrame(Oxel::WriteImageFileFrameInterface* frameInterface,
                              Oxel::RowIteratorInterface* rows) {
  if (!frameInterface || !rows) fail("NULL parameter", 0);
  auto* frame = dynamic_cast<CalsWriteFileFrame*>(frameInterface);
  if (!frame) fail("Invalid Frame Attributes", 0);
  if (!frame->hasRequiredAttributes()) fail("Required Properties Not Set", 1);
  const int columns = rows->getNumColumns();
  const int rowCount = rows->getNumRows();
  if (columns < 1 || rowCount < 1) fail("Invalid RowIterator dimensions", 2);
  // Also ensures that the frame's own size is positive, because the iterator's counts were checked
  // above.
  if (columns != frame->width() || rowCount != frame->height())
    fail("RowIterator-Set Parameters mismatch", 3);
  if (written_) fail("Cals does not support multiple frames", 5);
  // Set before anything is written, so a failed attempt uses up the object too.
  written_ = true;

  std::unique_ptr<CalsStreamIo> file;
  Oxel::DataStreamInterface* target = stream_;
  if (target) {
    // A caller's stream is normally open already; a stream that takes the
    // mode only once answers false here, which is not an error.
    target->open(Oxel::DataStreamModeWrite);
  } else {
    file = std::make_unique<CalsStreamIo>();
    // Created new: an existing file is never opened.
    if (!file->openFile(output_, true)) return 0;
    target = file.get();
  }
  const auto removeIncomplete = [&] {
    if (!file) return;
    // Closed first, so that the file is no longer open when it is removed.
    file->close();
    Platform::BinaryFile::remove(FormatStreamIo::pathOf(output_));
  };
  bool complete = false;
  try {
    complete = writeImage(*target, *frame, *rows);
  } catch (...) {
    removeIncomplete();
    throw;
  }
  if (!complete) {
    removeIncomplete();
    if (!file) target->close();
    return 0;
  }
  target->close();
  Oxel::writeExternalCorrelations(frame->acceptedCorrelations(), frame->height(), frame->width(),
                                  1);
  return 1;
}
