/*
 * Checks a render request, works out the axes of a turned frame and lays a finished row chain into
 * the host's buffer. Stride and byte count come from one place, layoutOf, so the check and the
 * later writing agree on the buffer's size. A request must pass checkRenderParameters and then
 * withBufferSize before writeRenderedRows, which reads the buffer sides as they stand. That
 * function stacks filters on the chain by format and by the model the rows arrive in, then pastes
 * it into an Image laid over the buffer. The chain travels as a raw pointer, but each step holds
 * it in a unique_ptr until the next one takes it.
 */
#include "facade/PipeRendering.h"

#include <climits>
#include <cmath>
#include <memory>

#include "facade/FacadeRowFilters.h"
#include "oxel/ColorModels.h"
#include "oxel/DataModel.h"
#include "oxel/Image.h"
#include "oxel/PixelTypes.h"
#include "oxel/RowProviderInterface.h"
#include "transforms/FacadeModelFilters.h"

namespace PipeRendering {

namespace {

bool rgbaFormat(int format) { return format == 3 || format == 4; }

// Stride and bytes of the format in 64 bits (buffer sides resolved).
void layoutOf(const RenderParameters& p, std::int64_t& stride, std::int64_t& bytes) {
  // Formats 0 to 2 fill a buffer of the raster's own size; formats 3 and 4 replace this with the
  // buffer's height, since there the raster is placed inside a larger or smaller buffer.
  std::int64_t rows = p.height;
  switch (p.format) {
    // One bit per pixel: a width of 70 needs 9 bytes, so the stride is 16.
    case 0: stride = roundUp8((std::int64_t{p.width} + 7) / 8); break;
    case 1:
    case 2: stride = roundUp8(p.width); break;
    default:
      // Four bytes per pixel: a buffer width of 3 needs 12 bytes and gets a stride of 16.
      stride = roundUp8(4 * std::int64_t{p.bufferWidth});
      rows = p.bufferHeight;
      break;
  }
  bytes = stride * rows;
}

DataModelType modelTypeOf(const Oxel::RowProviderInterface& rows) {
  const Oxel::DataModel* model = rows.getDataModel();
  // Rows without a model count as plain, which coloredBitonalRows passes through unchanged.
  return model ? model->getDataModelType() : DataModelTypePlain;
}

RgbaColor colorOf(const std::uint8_t rgba[4]) {
  return RgbaColor(rgba[0], rgba[1], rgba[2], rgba[3]);
}

// Entry 0 the background (alpha 0 on a transparent pipe, else opaque),
// entry 1 the foreground with its own alpha.
void twoColors(const PipeColors& colors, RgbaColor& color0, RgbaColor& color1) {
  const std::uint8_t* b = colors.background;
  color0 = RgbaColor(b[0], b[1], b[2], colors.transparent ? 0 : 255);
  color1 = colorOf(colors.foreground);
}

Oxel::RowProviderInterface* promotedTo(Oxel::RowProviderInterface* chain,
                                       const Oxel::DataModel& target) {
  return new OxelFilters::PromoteDataModel(chain, target);
}

// The rows of a bitonal image coloured with the pipe's two colours, whatever
// model the chain delivers them in.
Oxel::RowProviderInterface* coloredBitonalRows(Oxel::RowProviderInterface* chain,
                                               const PipeColors& colors) {
  // Held from the start, so an exception below still frees the chain.
  std::unique_ptr<Oxel::RowProviderInterface> rows(chain);
  RgbaColor color0;
  RgbaColor color1;
  twoColors(colors, color0, color1);
  switch (modelTypeOf(*rows)) {
    case DataModelTypeGray: {
      const std::uint8_t first[4] = {static_cast<std::uint8_t>(color0.red()),
                                     static_cast<std::uint8_t>(color0.green()),
                                     static_cast<std::uint8_t>(color0.blue()),
                                     static_cast<std::uint8_t>(color0.alpha())};
      auto* ramp = new OxelFilters::ConvertGrayToPaletted(rows.release(), 10, 224, first,
                                                          colors.foreground, 256);
      rows.reset(ramp);
      ramp->setFillIndex(0, 1);
      const auto* palette = dynamic_cast<const Oxel::RgbPaletteModel*>(ramp->getDataModel());
      if (!palette) return rows.release();
      // The ramp hands out its palette as const, so entry 0 is changed in a clone. It becomes the
      // exact background, with alpha 0 on a transparent pipe.
      std::unique_ptr<Oxel::RgbPaletteModel> copy(
          static_cast<Oxel::RgbPaletteModel*>(palette->clone()));
      copy->setEntries(0, 1, &color0);
      return new SetPalette(rows.release(), *copy);
    }
    case DataModelTypeBitonal: {
      const RgbaColor entries[2] = {color0, color1};
      return promotedTo(rows.release(), Oxel::RgbPaletteModel(2, entries));
    }
    case DataModelTypeRgb:
      // The background goes in with its own alpha here; transparency is told by the separate flag,
      // not by the alpha that twoColors sets.
      return new ApplyBitonalColorsToRgb(rows.release(), colorOf(colors.background),
                                         colorOf(colors.foreground), colors.transparent);
    default: return rows.release();
  }
}

void pasteInto(void* buffer, const RenderParameters& p, const Size& size,
               const Oxel::DataModel& model, Oxel::RowProviderInterface* rows,
               const Offset& at, bool transparent) {
  // Keeps the rows owned while the target image is built, which may throw.
  std::unique_ptr<Oxel::RowProviderInterface> owned(rows);
  Oxel::Image target(buffer, bufferBytesOf(p), rowStrideOf(p), size, model);
  target.paste(owned.release(), at, transparent);
}

}  // namespace

HRESULT checkRenderParameters(const RenderParameters& p) {
  if (p.format < 0 || p.format > 4) return E_INVALIDARG;
  if (!p.frameSize || !p.bits || !*p.bits) return E_INVALIDARG;
  if (p.width < 1 || p.height < 1) return E_INVALIDARG;
  if (p.frameSize[0] == 0 || p.frameSize[1] == 0) return E_INVALIDARG;
  // NaN or an infinite angle would turn the sine and cosine of turnedFrameAxes into NaN.
  if (!std::isfinite(p.angle)) return E_INVALIDARG;
  if (rgbaFormat(p.format)) {
    // 0 x 0 stands for the raster's size and is resolved later; a single zero, such as 0 x 100, is
    // refused.
    const bool bothZero = p.bufferWidth == 0 && p.bufferHeight == 0;
    if (!bothZero && (p.bufferWidth < 1 || p.bufferHeight < 1)) return E_INVALIDARG;
  }
  std::int64_t stride = 0;
  std::int64_t bytes = 0;
  // In format 3 a 30000 x 20000 buffer has a stride of 120000 and 2,400,000,000 bytes, above
  // INT_MAX, so it is refused here before rowStrideOf and bufferBytesOf narrow to int.
  layoutOf(withBufferSize(p), stride, bytes);
  // The static image over the buffer counts its bytes in an int.
  if (stride > INT_MAX || bytes > INT_MAX) return E_INVALIDARG;
  return S_OK;
}

RenderParameters withBufferSize(RenderParameters p) {
  if (p.bufferWidth == 0 && p.bufferHeight == 0) {
    p.bufferWidth = p.width;
    p.bufferHeight = p.height;
  }
  return p;
}

int rowStrideOf(const RenderParameters& p) {
  std::int64_t stride = 0;
  std::int64_t bytes = 0;
  layoutOf(p, stride, bytes);
  // The narrowing keeps the value only for a request that passed checkRenderParameters.
  return static_cast<int>(stride);
}

int bufferBytesOf(const RenderParameters& p) {
  std::int64_t stride = 0;
  std::int64_t bytes = 0;
  layoutOf(p, stride, bytes);
  return static_cast<int>(bytes);
}

void turnedFrameAxes(double angle, const int frameSize[2], const Size& imageSize,
                     Oxel::Vector2d& xAxis, Oxel::Vector2d& yAxis) {
  const double c = std::cos(angle);
  const double s = std::sin(angle);
  const double w = frameSize[0];
  const double h = frameSize[1];
  const double sw = imageSize.width;
  const double sh = imageSize.height;
  // The divisors are the width and height of the box around the turned image. For a quarter turn
  // of a 200 x 100 image into a 50 x 100 frame the height decides: 100 / 200 gives 0.5, so the
  // axes are about (0, -100) and (50, 0). Equal frame sides also go by the height.
  const double scale = frameSize[0] > frameSize[1]
                           ? w / (std::fabs(c) * sw + std::fabs(s) * sh)
                           : h / (std::fabs(s) * sw + std::fabs(c) * sh);
  xAxis = Oxel::Vector2d(c * sw * scale, -s * sw * scale);
  yAxis = Oxel::Vector2d(s * sh * scale, c * sh * scale);
}

HRESULT writeRenderedRows(Oxel::RowProviderInterface* chain, const RenderParameters& p,
                          const PipeColors& colors) {
  std::unique_ptr<Oxel::RowProviderInterface> rows(chain);
  if (!rows) return E_FAIL;
  void* buffer = *p.bits;
  const Size raster{p.width, p.height};
  switch (p.format) {
    case 0:
      // The pipe's colours play no part in this format.
      pasteInto(buffer, p, raster, Oxel::BitonalModel(), rows.release(), Offset{0, 0}, false);
      return S_OK;
    case 1:
      if (colors.bitonalImage) {
        if (modelTypeOf(*rows) == DataModelTypeBitonal)
          rows.reset(promotedTo(rows.release(), Oxel::RgbGrayModel()));
        const std::uint8_t* f = colors.foreground;
        // Only the three colour bytes are tested, so a black foreground inverts whatever its
        // alpha; any other colour leaves the levels as they are.
        if (f[0] == 0 && f[1] == 0 && f[2] == 0) rows.reset(new InvertGray(rows.release()));
      }
      pasteInto(buffer, p, raster, Oxel::RgbGrayModel(), rows.release(), Offset{0, 0}, false);
      return S_OK;
    case 2: {
      // Both the image and the chain's present model must be bitonal, as filters may have changed
      // the model on the way. Returning here frees the chain.
      if (!colors.bitonalModel || modelTypeOf(*rows) != DataModelTypeBitonal) return E_FAIL;
      RgbaColor entries[2];
      twoColors(colors, entries[0], entries[1]);
      const Oxel::RgbPaletteModel palette(2, entries);
      rows.reset(promotedTo(rows.release(), palette));
      pasteInto(buffer, p, raster, palette, rows.release(), Offset{0, 0}, false);
      return S_OK;
    }
    default: break;
  }

  if (colors.bitonalImage) rows.reset(coloredBitonalRows(rows.release(), colors));
  const Oxel::RgbModel rgba(32);
  const Size bufferSize{p.bufferWidth, p.bufferHeight};
  Oxel::Image target(buffer, bufferBytesOf(p), rowStrideOf(p), bufferSize, rgba);
  // This must come before the paste, or it would wipe out the pasted rows.
  if (colors.transparent && p.clearBackground) {
    const std::uint8_t* b = colors.background;
    const bool swapped = p.format == 4;
    PixelValue clear(PixelTypeRgb);
    // The clear colour does not pass through the DataPipe used for format 4, so red and blue are
    // exchanged by hand: a background of 10, 20, 30 is cleared as 30, 20, 10 with alpha 0.
    clear.setWord32(RgbaColor(swapped ? b[2] : b[0], b[1], swapped ? b[0] : b[2], 0).value);
    target.setClearColor(clear);
    Oxel::getHandleImp(target)->clear();
  }
  const Offset at{p.offsetX, p.offsetY};
  // Format 3 pastes with the pipe's own transparency flag, format 4 with true in every case.
  if (p.format == 3)
    target.paste(rows.release(), at, colors.transparent);
  else
    target.paste(new DataPipe(rows.release()), at, true);
  return S_OK;
}

}  // namespace PipeRendering
