// Writing TIFF files: every writable model through strips and tiles and each
// compression, read back by our reader and by libtiff's tools; the tags the
// writer sets; output-file rules; failed writes.

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <tiffio.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "codecs/tiff/TiffFormatCodec.h"
#include "codecs/tiff/TiffProperties.h"
#include "codecs/tiff/TiffReadFileFrame.h"
#include "codecs/tiff/TiffTestSupport.h"
#include "codecs/tiff/TiffWriteFile.h"
#include "oxel/DataBuffer.h"
#include "oxel/DataModel.h"
#include "oxel/FormatCodecCorrelation.h"
#include "oxel/FormatCodecSampleFormatProperty.h"
#include "oxel/RowIteratorInterface.h"
#include "platform/ScratchDirectory.h"
#include "platform/TestPaths.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Feeds rows held in memory to the writer. readRow() copies the current row without advancing, and
// nextRow() reports true even past the last row, so the consumer must stop after getNumRows()
// rows.
class VectorRows : public Oxel::RowIteratorInterface {
 public:
  VectorRows(std::vector<Bytes> rows, int columns) : rows_(std::move(rows)), columns_(columns) {}
  // The first row stands for all of them, so the rows should be equally long; an empty list gives
  // 0.
  int getRowBytes() override { return static_cast<int>(rows_.empty() ? 0 : rows_[0].size()); }
  void readRow(Oxel::DataBuffer& row) override {
    // The smaller of the two sizes bounds the copy, so neither buffer is overrun; with a shorter
    // source row the tail of the buffer keeps its old content.
    std::memcpy(row.getData(), rows_[current_].data(),
                std::min<std::size_t>(rows_[current_].size(), row.getSize()));
  }
  bool nextRow() override {
    ++current_;
    return true;
  }
  int getNumRows() override { return static_cast<int>(rows_.size()); }
  int getNumColumns() override { return columns_; }
  void start() override { current_ = 0; }
  void finish() override {}

 private:
  std::vector<Bytes> rows_;
  int columns_;
  std::size_t current_ = 0;
};

// One pixel layout to write. storage is the number of bits a pixel takes in the source rows, bits
// the number declared to the writer: gray4 keeps a 4-bit value in an 8-bit byte, and rgb declares
// 24 bits in a 32-bit pixel.
struct Model {
  const char* name;
  int model;
  int storage;
  int bits;
  int sampleFormat;  // library code, 0 for none
  bool alpha;
};

// The tests below pick entries by index, for example kModels[6] for rgba and kModels[9] for
// float32, so a new model belongs at the end. The names become parts of test names and scratch
// file names.
const Model kModels[] = {
    {"bitonal", DataModelTypeBitonal, 1, 1, 0, false},
    {"gray8", DataModelTypeGray, 8, 8, 0, false},
    {"gray4", DataModelTypeGray, 8, 4, 0, false},
    {"gray2", DataModelTypeGray, 8, 2, 0, false},
    {"palette", DataModelTypePalette, 8, 8, 0, false},
    {"rgb", DataModelTypeRgb, 32, 24, 0, false},
    {"rgba", DataModelTypeRgb, 32, 24, 0, true},
    {"plain16", DataModelTypePlain, 16, 16, 0, false},
    {"plain12", DataModelTypePlain, 16, 12, 0, false},
    {"float32", DataModelTypePlain, 32, 32, SampleFormatFloat, false},
    {"int16", DataModelTypePlain, 16, 16, SampleFormatSigned, false},
    {"int32", DataModelTypePlain, 32, 32, SampleFormatSigned, false},
};

// Rows in the library's format, of values that the model can hold.
std::vector<Bytes> sourceRows(const Model& m, int width, int height) {
  std::vector<Bytes> rows;
  for (int y = 0; y < height; ++y) {
    Bytes row;
    if (m.storage == 1) {
      // Bitonal rows are packed eight pixels to a byte with the leftmost pixel in the highest bit,
      // so 37 pixels take 5 bytes. The pattern is a checkerboard of blocks 3 pixels wide and 5
      // rows high.
      row.assign((width + 7) / 8, 0);
      for (int x = 0; x < width; ++x)
        if ((x / 3 + y / 5) % 2) row[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    } else {
      const int bytes = m.storage / 8;
      row.assign(static_cast<std::size_t>(width) * bytes, 0);
      for (int x = 0; x < width; ++x)
        for (int b = 0; b < bytes; ++b) {
          // Column, row and byte each have their own factor, so a shifted row or swapped bytes
          // change the data. Pixel 1 of row 2 starts with 7 + 26 = 33.
          unsigned v = static_cast<unsigned>(x * 7 + y * 13 + b * 51);
          // Keeps the value inside the sample's range: 33 becomes 1 for gray4 (modulo 16) and also
          // 1 for gray2 (modulo 4).
          if (m.bits < 8) v %= 1u << m.bits;
          // With little-endian samples byte 1 is the high byte, so clearing its upper four bits
          // keeps the sample within 0 to 4095.
          if (m.bits == 12 && b == 1) v &= 0x0F;
          if (m.model == DataModelTypeRgb && b == 3) v = m.alpha ? (x * 5 + y) % 256 : 255;
          // As the top byte of a little-endian float, 0x3F clears the sign and keeps the exponent
          // from being all ones, which would mean infinity or NaN.
          if (m.sampleFormat == SampleFormatFloat && b == 3) v = 0x3F;  // finite floats
          row[static_cast<std::size_t>(x) * bytes + b] = static_cast<std::uint8_t>(v);
        }
    }
    rows.push_back(row);
  }
  return rows;
}

// What our reader delivers for the source rows.
Bytes expectedRow(const Model& m, const Bytes& source, int width) {
  // The reader widens small gray samples to the full 8-bit range: 4-bit values are multiplied by
  // 17, so 15 becomes 255, and 2-bit values by 85, so 3 becomes 255. Other models are expected
  // back as they were written.
  if (m.bits == 4 || m.bits == 2) {
    Bytes out(source);
    for (int x = 0; x < width; ++x) out[x] = static_cast<std::uint8_t>(source[x] * (m.bits == 4 ? 17 : 85));
    return out;
  }
  return source;
}

// The defaults describe an uncompressed file in strips without a no-data value; each test changes
// just what it needs.
struct WriteOptions {
  int compression = TiffCompressionNone;
  bool tiles = false;
  bool noData = false;
};

// Drives the write file in the order of the file write descriptor.
int writeImage(TiffFormatCodec& codec, const std::string& path, const Model& m, int width,
               int height, const WriteOptions& options, const std::vector<Bytes>& rows) {
  // Returns -1 when the output file cannot be set up, and otherwise the result of writeFrame(),
  // which is 1 for a first frame and 0 for a failed write. The frame and then the file object are
  // destroyed on return, so callers can open or look for the path straight away.
  std::unique_ptr<Oxel::WriteImageFileInterface> file(codec.createWriteFile());
  if (!file || !file->setOutputFile(widePath(path))) return -1;
  std::unique_ptr<Oxel::WriteImageFileFrameInterface> frame(file->createFrame());
  frame->setDataModelType(m.model);
  frame->setSize(height, width);
  frame->setStorageBits(m.storage);
  frame->setBitsPerPixel(m.bits);
  if (m.sampleFormat) frame->setProperty(Oxel::FormatCodecSampleFormatProperty(m.sampleFormat));
  if (m.model == DataModelTypePalette) {
    // The three channels follow different ramps, so exchanged channels would be noticed: entry 10
    // is red 10, green 245, blue 5.
    Bytes palette(256 * 3);
    for (int i = 0; i < 256; ++i) {
      palette[3 * i] = static_cast<std::uint8_t>(i);
      palette[3 * i + 1] = static_cast<std::uint8_t>(255 - i);
      palette[3 * i + 2] = static_cast<std::uint8_t>(i / 2);
    }
    frame->setPaletteSize(256);
    frame->setPalette(palette.data());
  }
  // The rgb and rgba models share model type, storage and bit count, so this property alone tells
  // the writer that the fourth byte is alpha.
  if (m.alpha) {
    EXPECT_TRUE(frame->setProperty(TiffTransparency()));
  }
  // These are TIFF photometric codes: bitonal passes 0 (white is zero), RGB passes 2, and the
  // other models, palette included, pass 1.
  const int photometric = m.model == DataModelTypeBitonal ? 0 : m.model == DataModelTypeRgb ? 2 : 1;
  if (options.compression != TiffCompressionNone) {
    // The compression property takes bits per sample, not per pixel. RGB gives 8 despite its
    // 32-bit storage, gray4 gives 4, and plain12 gives 16 because its samples lie in 16-bit words.
    const int bits = m.model == DataModelTypeRgb ? 8 : m.storage == 8 ? m.bits : m.storage;
    TiffCompression compression(bits, photometric, m.model == DataModelTypeRgb ? 3 : 1,
                                options.compression, true, true);
    EXPECT_TRUE(frame->setProperty(compression)) << "compression " << options.compression;
  }
  if (options.tiles) {
    TiffDataOrganization organization(1);
    // TIFF requires tile sides that are multiples of 16, so this is the smallest tile allowed.
    organization.setTileSize(16, 16);
    EXPECT_TRUE(frame->setProperty(organization));
  }
  if (options.noData) {
    TiffVoidDataProperty noData;
    noData.setValueTag(Oxel::FormatCodecVoidDataProperty::TagFloat);
    noData.setFloat(-999.0f);
    EXPECT_TRUE(frame->setProperty(noData));
  }
  VectorRows source(rows, width);
  return file->writeFrame(frame.get(), &source);
}

// Unlike TiffTest::run(), leaves a non-zero status to the caller, so a test can skip its checks
// when an optional tool is absent. The status is the raw pclose() value, not an exit code, but
// zero still means success. If the pipe cannot be opened, status keeps the caller's value.
std::string toolOutput(const std::string& command, int& status) {
  std::string out;
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  std::size_t n = 0;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  status = ::pclose(pipe);
  return out;
}

// One parameter of the round-trip test. The model pointer refers into the static kModels table, so
// it stays valid for the whole run.
struct RoundTrip {
  const Model* model;
  WriteOptions options;
};

// Builds names such as rgb_tiles_jpeg. GoogleTest needs them unique and made of letters, digits
// and underscores, which also binds the model names.
std::string caseName(const RoundTrip& c) {
  // Indexed by the compression code itself, so the order here must follow the values of the
  // TiffCompression constants.
  static const char* kKinds[] = {"none", "mh", "mhw", "t4", "t6", "lzw", "packbits", "jpeg", "deflate"};
  return std::string(c.model->name) + "_" + (c.options.tiles ? "tiles_" : "strips_") +
         kKinds[c.options.compression];
}

std::vector<RoundTrip> roundTrips() {
  std::vector<RoundTrip> cases;
  // Crosses each model with strips and tiles and with the compressions it supports. Bitonal, for
  // instance, gets four general kinds and three fax kinds in both layouts, which makes 14 cases.
  for (const Model& m : kModels)
    for (bool tiles : {false, true}) {
      std::vector<int> kinds = {TiffCompressionNone, TiffCompressionLzw, TiffCompressionPackBits,
                                TiffCompressionDeflate};
      // The fax schemes encode black and white runs, so they apply to 1-bit data alone.
      if (m.storage == 1)
        kinds.insert(kinds.end(), {TiffCompressionT4, TiffCompressionT6, TiffCompressionHuffman});
      // JPEG is lossy, so the test compares these cases with a tolerance. Palette indexes are left
      // out: a slightly changed index would select a different colour entry.
      if ((m.model == DataModelTypeGray && m.bits == 8) || (m.model == DataModelTypeRgb && !m.alpha))
        kinds.push_back(TiffCompressionJpeg);
      for (int kind : kinds) {
        RoundTrip c{&m, {}};
        c.options.compression = kind;
        c.options.tiles = tiles;
        cases.push_back(c);
      }
    }
  return cases;
}

class TiffWriteRoundTrip : public testing::TestWithParam<RoundTrip> {};

TEST_P(TiffWriteRoundTrip, ReadsBackHereAndInLibtiffTools) {
  const RoundTrip& c = GetParam();
  const Model& m = *c.model;
  const bool jpeg = c.options.compression == TiffCompressionJpeg;
  const int width = 37;
  // The width of 37 is a multiple of neither 8 nor 16, so bitonal rows end in a partly used byte
  // and the last tile column is cut. Tiled images of 40 rows need 3 by 3 tiles, the bottom row
  // half filled. In strips, 481 rows is the height at which the tag test below sees more than one
  // strip.
  const int height = c.options.tiles ? 40 : 481;
  ScratchDirectory scratch;
  const std::string path = scratch.file("out.tif");
  TiffFormatCodec codec(2);
  const std::vector<Bytes> rows = sourceRows(m, width, height);
  ASSERT_EQ(writeImage(codec, path, m, width, height, c.options, rows), 1);

  int status = 0;
  // The -D option makes tiffinfo read and decompress the image data as well, so damaged strips or
  // tiles show up and not just bad tags.
  const std::string info = toolOutput("tiffinfo -D '" + path + "'", status);
  EXPECT_EQ(status, 0) << info;
  // Matches both "Error" and "error", since a message may be printed although the exit status is
  // zero.
  EXPECT_EQ(info.find("rror"), std::string::npos) << info;
  // tiffcp re-encodes RGB JPEG as subsampled YCbCr, which needs strips of 16.
  const std::string copied = toolOutput(std::string("tiffcp ") + (jpeg ? "-c none " : "") + "'" +
                                            path + "' '" + scratch.file("copy.tif") + "'",
                                        status);
  EXPECT_EQ(status, 0) << copied;

  auto opened = std::make_unique<TiffTest::Opened>();
  opened->file.reset(opened->codec.openReadFileNoResolver(widePath(path)));
  ASSERT_TRUE(opened->file);
  std::unique_ptr<TiffReadFileFrame> frame(
      dynamic_cast<TiffReadFileFrame*>(opened->file->openFrame(0)));
  // The reader refuses tiled directories of 2- and 4-bit samples, and has no
  // rows for tiled 16-bit and 32-bit plain data.
  if (c.options.tiles && ((m.bits < 8 && m.storage == 8) || m.model == DataModelTypePlain)) {
    // Either outcome is accepted here: no frame at all, or a frame that yields no row iterator.
    // There are no pixels to compare in these cases, so the libtiff tools above are the check on
    // them.
    if (frame) {
      std::unique_ptr<Oxel::RowIteratorInterface> none(frame->createRowIterator());
      EXPECT_FALSE(none);
    }
    return;
  }
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->getDataModelType(), m.model == DataModelTypeBitonal ? DataModelTypeBitonal : m.model);
  // A frame written with alpha was declared as 24 bits, but the reader counts the fourth channel
  // and reports 32.
  EXPECT_EQ(frame->getBitsPerPixel(), m.alpha ? 32 : m.bits);
  std::unique_ptr<Oxel::RowIteratorInterface> it(frame->createRowIterator());
  ASSERT_TRUE(it);
  // Compressed colour tiles come through libtiff's RGBA reader, which
  // associates the alpha.
  const bool associated = m.alpha && c.options.tiles && c.options.compression != TiffCompressionNone;
  Oxel::DataBuffer row(it->getRowBytes());
  it->start();
  for (int y = 0; y < height; ++y) {
    it->readRow(row);
    Bytes expected = expectedRow(m, rows[y], width);
    if (m.model == DataModelTypeRgb && !m.alpha)
      for (int x = 0; x < width; ++x) expected[4 * x + 3] = 255;
    // Only the bytes that carry pixels are compared, so anything the iterator's row holds beyond
    // them is ignored.
    const std::size_t bytes = m.storage == 1 ? (width + 7) / 8 : expected.size();
    // Multiplies each colour by its alpha and rounds to the nearest value: colour 200 with alpha
    // 128 gives (25600 + 127) / 255 = 100. The alpha byte itself stays as it was.
    if (associated)
      for (int x = 0; x < width; ++x)
        for (int k = 0; k < 3; ++k)
          expected[4 * x + k] = static_cast<std::uint8_t>(
              (expected[4 * x + k] * expected[4 * x + 3] + 127) / 255);
    if (jpeg || associated) {
      int worst = 0;
      for (std::size_t i = 0; i < bytes; ++i)
        worst = std::max(worst, std::abs(int(row.getData()[i]) - int(expected[i])));
      // JPEG may move a byte by up to 40. Associated alpha may differ by 1, because libtiff's
      // rounding need not agree with the formula above.
      ASSERT_LE(worst, jpeg ? 40 : 1) << "row " << y;
    } else {
      ASSERT_EQ(0, std::memcmp(row.getData(), expected.data(), bytes)) << "row " << y;
    }
    it->nextRow();
  }
  it->finish();
}

INSTANTIATE_TEST_SUITE_P(Models, TiffWriteRoundTrip, testing::ValuesIn(roundTrips()),
                         [](const testing::TestParamInfo<RoundTrip>& info) {
                           return caseName(info.param);
                         });

TEST(TiffWrite, TagsOfTheWrittenDirectory) {
  ScratchDirectory scratch;
  TiffFormatCodec codec(2);
  // Numbers the files in call order, and the tool checks at the end rely on it: the fourth call
  // writes rgba4.tif and the eighth float328.tif. A call added or moved before those changes the
  // names.
  int written = 0;
  auto tagsOf = [&](const Model& m, int height, const WriteOptions& options, auto&& check) {
    const std::string path = scratch.file(std::string(m.name) + std::to_string(++written) + ".tif");
    // An ASSERT inside this lambda leaves the lambda only, so the calls after it still run and the
    // file numbers stay in step.
    ASSERT_EQ(writeImage(codec, path, m, 20, height, options, sourceRows(m, 20, height)), 1);
    // With chopping left on, libtiff may present one large uncompressed strip as several small
    // ones, and the rows-per-strip checks would then not see the value in the file.
    TIFF* tif = TIFFOpen(path.c_str(), "rc");  // no strip chopping
    ASSERT_TRUE(tif);
    // The check has to run before TIFFClose(), because the arrays that TIFFGetField() hands out,
    // such as the colour map, belong to the open handle.
    check(tif);
    TIFFClose(tif);
  };
  const Model& gray = kModels[1];
  // At 481 rows the writer uses strips of 100 rows, which makes five strips, the last with 81
  // rows. The next call, one row shorter, must stay in a single strip, so the two pin the
  // boundary.
  tagsOf(gray, 481, {}, [](TIFF* tif) {
    std::uint32_t rps = 0;
    TIFFGetField(tif, TIFFTAG_ROWSPERSTRIP, &rps);
    EXPECT_EQ(rps, 100u);
    EXPECT_EQ(TIFFNumberOfStrips(tif), 5u);
  });
  tagsOf(gray, 480, {}, [](TIFF* tif) {
    std::uint32_t rps = 0;
    TIFFGetField(tif, TIFFTAG_ROWSPERSTRIP, &rps);
    EXPECT_EQ(rps, 480u);
  });
  WriteOptions jpeg;
  jpeg.compression = TiffCompressionJpeg;
  // JPEG codes blocks of 8 rows, so strips other than the last need a multiple of 8: the usual 100
  // rows become 104.
  tagsOf(gray, 481, jpeg, [](TIFF* tif) {
    std::uint32_t rps = 0;
    TIFFGetField(tif, TIFFTAG_ROWSPERSTRIP, &rps);
    EXPECT_EQ(rps, 104u);
  });
  // Unassociated alpha means that the colours are stored without being multiplied by it, just as
  // the source rows hold them.
  tagsOf(kModels[6], 10, {}, [](TIFF* tif) {
    std::uint16_t spp = 0, count = 0;
    std::uint16_t* types = nullptr;
    TIFFGetField(tif, TIFFTAG_SAMPLESPERPIXEL, &spp);
    EXPECT_EQ(spp, 4);
    ASSERT_TRUE(TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &count, &types));
    ASSERT_EQ(count, 1);
    EXPECT_EQ(types[0], EXTRASAMPLE_UNASSALPHA);
  });
  tagsOf(kModels[8], 10, {}, [](TIFF* tif) {
    // lo starts at 1 so that a field the call leaves unset cannot pass for the expected 0. The
    // maximum is 2^12 - 1, although the samples occupy 16 bits.
    std::uint16_t lo = 1, hi = 0;
    EXPECT_TRUE(TIFFGetField(tif, TIFFTAG_MINSAMPLEVALUE, &lo));
    EXPECT_TRUE(TIFFGetField(tif, TIFFTAG_MAXSAMPLEVALUE, &hi));
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 4095);
  });
  // TIFF colour maps hold 16-bit entries, and the writer is expected to scale by 256: entry 10 has
  // red 2560 and green 245 * 256 = 62720, and the largest value is 65280.
  tagsOf(kModels[4], 10, {}, [](TIFF* tif) {
    std::uint16_t *r = nullptr, *g = nullptr, *b = nullptr;
    ASSERT_TRUE(TIFFGetField(tif, TIFFTAG_COLORMAP, &r, &g, &b));
    for (int i = 0; i < 256; ++i) {
      ASSERT_EQ(r[i], i * 256);
      ASSERT_EQ(g[i], (255 - i) * 256);
    }
  });
  for (const auto& [model, code] : {std::pair{&kModels[10], SAMPLEFORMAT_INT},
                                    std::pair{&kModels[9], SAMPLEFORMAT_IEEEFP}}) {
    WriteOptions noData;
    noData.noData = true;
    // The init-capture copies code because C++17 lambdas cannot capture a structured binding
    // directly.
    tagsOf(*model, 10, noData, [code = code](TIFF* tif) {
      std::uint16_t format = 0;
      TIFFGetField(tif, TIFFTAG_SAMPLEFORMAT, &format);
      EXPECT_EQ(format, code);
    });
  }
  int status = 0;
  const std::string rgba = toolOutput("gdalinfo -json '" + scratch.file("rgba4.tif") + "'", status);
  // GDAL's tool is optional: the output is checked only when the command succeeds.
  if (status == 0) {
    EXPECT_NE(rgba.find("\"colorInterpretation\":\"Alpha\""), std::string::npos) << rgba;
  }
  const std::string dump = toolOutput("tiffdump '" + scratch.file("float328.tif") + "'", status);
  // Tag 42113 is GDAL's no-data tag, stored as text. "-999.000000" has 11 characters, and the
  // terminating zero makes the count 12.
  EXPECT_NE(dump.find("(42113) ASCII (2) 12<-999.000000\\0>"), std::string::npos) << dump;
  const std::string gdal =
      toolOutput("gdalinfo -json -checksum '" + scratch.file("float328.tif") + "'", status);
  if (status == 0) {
    EXPECT_NE(gdal.find("\"Float32\""), std::string::npos);
    EXPECT_NE(gdal.find("\"noDataValue\":-999.0"), std::string::npos) << gdal;
  }
}

TEST(TiffWrite, FourBitRowsPackFirstPixelHigh) {
  ScratchDirectory scratch;
  const std::string path = scratch.file("four.tif");
  TiffFormatCodec codec(2);
  const Model& gray4 = kModels[2];
  // The source holds one pixel per byte. Five 4-bit pixels make 20 bits, so the row takes three
  // bytes, and the last one carries pixel 5 in its high half and zero padding below.
  ASSERT_EQ(writeImage(codec, path, gray4, 5, 1, {}, {Bytes{1, 2, 3, 4, 5}}), 1);
  TIFF* tif = TIFFOpen(path.c_str(), "r");
  ASSERT_TRUE(tif);
  std::uint8_t raw[8] = {};
  // Reads the strip without decoding. As the file is uncompressed, these are the packed bytes
  // exactly as the writer laid them out.
  ASSERT_EQ(TIFFReadRawStrip(tif, 0, raw, sizeof raw), 3);
  EXPECT_EQ(raw[0], 0x12);
  EXPECT_EQ(raw[1], 0x34);
  EXPECT_EQ(raw[2], 0x50);
  TIFFClose(tif);
}

TEST(TiffWrite, OutputFileRules) {
  ScratchDirectory scratch;
  TiffFormatCodec codec(2);
  // An existing path stays untouched.
  const std::string existing = scratch.file("existing.tif");
  { FILE* f = fopen(existing.c_str(), "wb"); fputs("keep", f); fclose(f); }
  {
    std::unique_ptr<Oxel::WriteImageFileInterface> file(codec.createWriteFile());
    EXPECT_FALSE(file->setOutputFile(widePath(existing)));
    // After a refused path the write file has no output, so it must not hand out a frame either.
    EXPECT_FALSE(file->createFrame());
  }
  EXPECT_EQ(TiffTest::readBytes(existing), "keep");
  // No frame leaves no file.
  const std::string unused = scratch.file("unused.tif");
  {
    std::unique_ptr<Oxel::WriteImageFileInterface> file(codec.createWriteFile());
    EXPECT_TRUE(file->setOutputFile(widePath(unused)));
    // setOutputFile() creates the file at once. It disappears when the write file object is
    // destroyed without a written frame, which is why the last check stands after the block.
    EXPECT_TRUE(std::filesystem::exists(unused));
  }
  EXPECT_FALSE(std::filesystem::exists(unused));
  // Only paths.
  {
    std::unique_ptr<Oxel::WriteImageFileInterface> file(codec.createWriteFile());
    EXPECT_FALSE(file->setOutputFile(Oxel::FileSpecifier(Oxel::StringBuffer(), FileSpecifierKind(2))));
  }
  // Two frames give two directories.
  const std::string two = scratch.file("two.tif");
  {
    std::unique_ptr<Oxel::WriteImageFileInterface> file(codec.createWriteFile());
    ASSERT_TRUE(file->setOutputFile(widePath(two)));
    // writeFrame() returns the running number of the frame, 1 and then 2. The frames are 4 and 8
    // pixels wide; setSize() takes the height first.
    for (int n = 1; n <= 2; ++n) {
      std::unique_ptr<Oxel::WriteImageFileFrameInterface> frame(file->createFrame());
      frame->setDataModelType(DataModelTypeGray);
      frame->setSize(4, 4 * n);
      frame->setStorageBits(8);
      frame->setBitsPerPixel(8);
      VectorRows rows(std::vector<Bytes>(4, Bytes(4 * n, static_cast<std::uint8_t>(n))), 4 * n);
      EXPECT_EQ(file->writeFrame(frame.get(), &rows), n);
    }
  }
  TIFF* tif = TIFFOpen(two.c_str(), "r");
  ASSERT_TRUE(tif);
  int status = 0;
  EXPECT_EQ(TIFFNumberOfDirectories(tif), 2u) << toolOutput("tiffinfo '" + two + "'", status);
  TIFFClose(tif);
  // A frame whose size differs from its rows is not written.
  const std::string mismatch = scratch.file("mismatch.tif");
  {
    std::unique_ptr<Oxel::WriteImageFileInterface> file(codec.createWriteFile());
    ASSERT_TRUE(file->setOutputFile(widePath(mismatch)));
    std::unique_ptr<Oxel::WriteImageFileFrameInterface> frame(file->createFrame());
    frame->setDataModelType(DataModelTypeGray);
    frame->setSize(4, 4);
    frame->setStorageBits(8);
    frame->setBitsPerPixel(8);
    // Supplies three rows where the frame declares four. writeFrame() must answer 0, and the file
    // must be gone once its object is destroyed.
    VectorRows rows(std::vector<Bytes>(3, Bytes(4, 0)), 4);
    EXPECT_EQ(file->writeFrame(frame.get(), &rows), 0);
  }
  EXPECT_FALSE(std::filesystem::exists(mismatch));
}

TEST(TiffWrite, FailedWriteDoesNotCountTheFrame) {
  ScratchDirectory scratch;
  const std::string path = scratch.file("limited.tif");
  // The size limit applies to a whole process and the hard limit cannot normally be raised again,
  // so the write runs in a child and the parent only judges the result.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Passing the limit raises SIGXFSZ, which kills the process by default. When it is ignored,
    // the write call fails with an error that the writer can handle.
    signal(SIGXFSZ, SIG_IGN);
    // 200 by 200 gray pixels need 40000 bytes, far more than the 4096 allowed, so the write must
    // fail part way.
    rlimit limit{4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
    TiffFormatCodec codec(2);
    const Model& gray = kModels[1];
    const int written = writeImage(codec, path, gray, 200, 200, {}, sourceRows(gray, 200, 200));
    // _exit() skips destructors and exit handlers, so the child neither destroys its copy of the
    // ScratchDirectory nor runs the rest of the test program. writeImage() has already destroyed
    // its file object by then, so the parent can check that the path is gone.
    _exit(written == 0 ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace

namespace {

TEST(TiffWrite, GeoTiffCorrelationBecomesGeoKeys) {
  auto source = TiffTest::open("gdal_utm17.tif");
  ASSERT_TRUE(source->frame);
  // The property comes from a fixture that was read, is handed unchanged to the writer below, and
  // is compared as a FormatCodecCorrelation at the end.
  std::unique_ptr<Oxel::FormatCodecPropertyInterface> geo(source->frame->getProperty(7));
  ASSERT_TRUE(geo);
  int height = 0, width = 0;
  source->frame->getSize(height, width);
  ScratchDirectory scratch;
  const std::string path = scratch.file("geo.tif");
  TiffFormatCodec codec(2);
  {
    // This block ends before the file is inspected, so the frame and the write file are destroyed
    // before listgeo and the reader open the path.
    std::unique_ptr<Oxel::WriteImageFileInterface> file(codec.createWriteFile());
    ASSERT_TRUE(file->setOutputFile(widePath(path)));
    std::unique_ptr<Oxel::WriteImageFileFrameInterface> frame(file->createFrame());
    frame->setDataModelType(DataModelTypeGray);
    frame->setSize(height, width);
    frame->setStorageBits(8);
    frame->setBitsPerPixel(8);
    EXPECT_TRUE(frame->setProperty(*geo));
    // The pixel values do not matter here; the rows only have to match the size of the source
    // frame.
    VectorRows rows(std::vector<Bytes>(height, Bytes(width, 7)), width);
    ASSERT_EQ(file->writeFrame(frame.get(), &rows), 1);
  }
  int status = 0;
  const std::string keys = toolOutput("listgeo -no_norm '" + path + "'", status);
  EXPECT_NE(keys.find("ProjectedCSTypeGeoKey (Short,1): PCS_NAD83_UTM_zone_17N"), std::string::npos)
      << keys;
  EXPECT_NE(keys.find("500000"), std::string::npos) << keys;
  auto back = std::make_unique<TiffTest::Opened>();
  back->file.reset(back->codec.openReadFileNoResolver(widePath(path)));
  ASSERT_TRUE(back->file);
  std::unique_ptr<Oxel::ReadImageFileFrameInterface> frame(back->file->openFrame(0));
  ASSERT_TRUE(frame);
  std::unique_ptr<Oxel::FormatCodecPropertyInterface> read(frame->getProperty(7));
  auto* a = dynamic_cast<Oxel::FormatCodecCorrelation*>(geo.get());
  auto* b = dynamic_cast<Oxel::FormatCodecCorrelation*>(read.get());
  // Both casts must succeed before the origins are read, since a cast from another type or from a
  // null property gives null.
  ASSERT_TRUE(a && b);
  Point3d oa, ob;
  a->getOrigin(oa);
  b->getOrigin(ob);
  EXPECT_DOUBLE_EQ(oa.x, ob.x);
  EXPECT_DOUBLE_EQ(oa.y, ob.y);
}

}  // namespace
