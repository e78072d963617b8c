#pragma once

#include <cstdint>

#include "oxel/Geometry.h"
#include "oxel/Vector2d.h"
#include "oxel/Velorin.h"

namespace Oxel {
class RowProviderInterface;
}

// The parts of a render that do not depend on the pipe's state: the checks
// of a request, the frame of a turned render, and the writing of a finished
// row chain into the host's buffer in one of the five pixel formats.
namespace PipeRendering {

// The smallest multiple of 8 not below n (n >= 0).
constexpr std::int64_t roundUp8(std::int64_t n) { return (n + 7) / 8 * 8; }

// S_OK when the request can be rendered as far as its own values tell;
// otherwise E_INVALIDARG. Nothing is touched.
HRESULT checkRenderParameters(const RenderParameters& parameters);

// The request with its buffer sides resolved: both 0 become width and height.
RenderParameters withBufferSize(RenderParameters parameters);

// Row stride and byte count of the buffer the format writes (buffer sides
// resolved); both within the int range once the request was checked.
int rowStrideOf(const RenderParameters& parameters);
int bufferBytesOf(const RenderParameters& parameters);

// The axes of a frame turned by angle (not 0) over an image of imageSize:
// the image's sides are scaled by one factor so that the turned image spans
// frameSize[0] across when that is the longer side, else frameSize[1] down.
void turnedFrameAxes(double angle, const int frameSize[2], const Size& imageSize,
                     Oxel::Vector2d& xAxis, Oxel::Vector2d& yAxis);

// What colours the rows.
struct PipeColors {
  std::uint8_t background[4] = {255, 255, 255, 255};
  std::uint8_t foreground[4] = {0, 0, 0, 255};
  bool transparent = false;
  // The pipe's image is bitonal (also once its rows were promoted to RGB):
  // formats 1, 3 and 4 colour or invert it.
  bool bitonalImage = false;
  // The image the chain reads has a bitonal model now: format 2 needs it.
  bool bitonalModel = false;
};

// Writes the chain, which it takes, into the buffer at *bits as the request's
// format asks (buffer sides resolved). S_OK, or E_FAIL for format 2 when the
// image or the chain is not bitonal (nothing written). Exceptions of the
// rows and the filters pass to the caller.
HRESULT writeRenderedRows(Oxel::RowProviderInterface* chain, const RenderParameters& parameters,
                          const PipeColors& colors);

}  // namespace PipeRendering
