/*
 * Picks and chains the row filters that bring an input to a requested width and height. Equal
 * sizes give the input back, and a request without a kernel or with a small change gives a plain
 * scale. Other requests go through the standard model, for fast ones a nearest-neighbour step, and
 * then a resampling pass per changed axis, chosen by the model. A unique_ptr holds the chain and
 * releases it into the next filter, which takes over from there.
 */
#include "transforms/CreateResampler.h"

#include <cmath>
#include <cstdlib>
#include <memory>

#include "oxel/ColorModels.h"
#include "oxel/RowProviderInterface.h"
#include "transforms/Scale.h"
#include "transforms/ResampleFilters.h"
#include "transforms/StandardModel.h"

namespace Oxel {

namespace {

Size sizeOf(const RowProviderInterface& rows) {
  Size size{};
  rows.getSize(size);
  return size;
}

// The pair for the chain's model, in order (first applied first); false
// when the model has no resampler.
enum class Pair { Bitonal, Gray, Data16, Float32, Rgb, RgbPlain };

bool pairFor(const DataModel& model, bool alphaAware, Pair& pair) {
  switch (model.getDataModelType()) {
    case DataModelTypeBitonal: pair = Pair::Bitonal; return true;
    case DataModelTypeGray: {
      pair = Pair::Gray;
      const auto* gray = dynamic_cast<const RgbGrayModel*>(&model);
      // One level with an alpha other than 255 is enough to move the table to the RGB passes;
      // without alphaAware the alpha is not looked at.
      if (alphaAware && gray)
        for (int level = 0; level < 256; ++level)
          if (gray->getAlpha(level) != 255) pair = Pair::RgbPlain;
      return true;
    }
    case DataModelTypePalette:
    case DataModelTypeRgb: pair = Pair::Rgb; return true;
    case DataModelTypePlain:
      switch (model.getDataType()) {
        case DataType1Bit:
        case DataType8Bit: pair = Pair::Gray; return true;
        case DataType16Bit:
          if (model.getSampleFormat() != SampleFormatUnsigned) return false;
          pair = Pair::Data16;
          return true;
        case DataType32Bit:
          if (model.getSampleFormat() != SampleFormatFloat) return false;
          pair = Pair::Float32;
          return true;
        default: return false;
      }
    default: return false;
  }
}

RowProviderInterface* xPass(Pair pair, RowProviderInterface* chain, int width, int kernel,
                            bool alphaAware) {
  switch (pair) {
    case Pair::Bitonal: return new BitonalXResampler(chain, width, kernel);
    case Pair::Gray: return new GrayXResampler(chain, width, kernel);
    case Pair::Data16: return new Data16XResampler(chain, width, kernel);
    case Pair::Float32: return new Float32XResampler(chain, width, kernel, 0.0f);
    case Pair::Rgb: return new RgbXResampler(chain, width, kernel, alphaAware);
    case Pair::RgbPlain: return new RgbXResampler(chain, width, kernel, false);
  }
  return chain;
}

RowProviderInterface* yPass(Pair pair, RowProviderInterface* chain, int height, int kernel,
                            bool alphaAware) {
  switch (pair) {
    case Pair::Bitonal:  // rows reach the vertical pass as gray
    case Pair::Gray: return new GrayYResampler(chain, height, kernel);
    case Pair::Data16: return new Data16YResampler(chain, height, kernel);
    case Pair::Float32: return new Float32YResampler(chain, height, kernel, 0.0f);
    case Pair::Rgb: return new RgbYResampler(chain, height, kernel, alphaAware);
    case Pair::RgbPlain: return new RgbYResampler(chain, height, kernel, false);
  }
  return chain;
}

// Nearest-neighbour shrinking of a fast request on one axis; the size to
// reach by nearest neighbour and the size to resample to.
void fastAxis(int target, int current, int& nearest, int& resampled) {
  // nearest and resampled come in as the current and the target size and keep these where no range
  // applies. 1000 to 500 (r 0.5) sets nearest to 500, 1000 to 50 (0.05) also to 500, and 1000 to
  // 20 (0.02) to 250; 100 to 2000 (20) sets resampled to 1000.
  const double r = static_cast<double>(target) / current;
  if (r > 0.3 && r < 3.0) {
    nearest = target;
  } else if (r < 0.1) {
    nearest = current / 2;
    if (r < 0.025) nearest = current / 2 / 2;
  } else if (r > 15.0) {
    resampled = target / 2;
  }
}

}  // namespace

RowProviderInterface* createResampler(RowProviderInterface* input, const int size[2],
                                      ResampleKernel kernel, bool fast, bool alphaAware) {
  if (!input) return nullptr;
  // Owns the input from here on, so the null returns below destroy it.
  std::unique_ptr<RowProviderInterface> chain(input);
  const int tw = size[0];
  const int th = size[1];
  const Size in = sizeOf(*chain);
  if (tw < 1 || th < 1 || in.width < 1 || in.height < 1) return nullptr;
  const bool xChanges = tw != in.width;
  const bool yChanges = th != in.height;
  if (!xChanges && !yChanges) return chain.release();

  const Size target{tw, th};
  // Both sides must change by less than 10%: 1000 x 800 to 950 x 760 is scaled here, while 950 x
  // 600 goes on because its height changes by 25%.
  if (kernel == ResampleKernelNone ||
      (std::abs(tw - in.width) / static_cast<double>(in.width) < 0.1 &&
       std::abs(th - in.height) / static_cast<double>(in.height) < 0.1))
    return createScale(chain.release(), target);

  // An input too small for the kernel is first brought to the target's
  // aspect ratio at three times the vertical tap count in height.
  const int tx = resampleTapCount(in.width, tw, kernel);
  const int ty = resampleTapCount(in.height, th, kernel);
  if (in.width < 3.0 * tx || in.height < 3.0 * ty) {
    if (tw < 100 || th < 100) return createScale(chain.release(), target);
    // A 400 x 200 target with ty 6 gives height 18 and width 36. The clamps keep both within int
    // and the width at 1 or more, since a tall, narrow target could truncate to 0.
    const double height = 3.0 * ty;
    const double width = std::trunc(static_cast<double>(tw) / th * height);
    const Size prescaled{static_cast<int>(std::max(1.0, std::min(width, 2147483647.0))),
                         static_cast<int>(std::min(height, 2147483647.0))};
    chain.reset(createScale(chain.release(), prescaled));
  }

  Size current = sizeOf(*chain);
  int nx = current.width;
  int ny = current.height;
  int wx = tw;
  int wy = th;
  if (fast) {
    fastAxis(tw, current.width, nx, wx);
    fastAxis(th, current.height, ny, wy);
  }
  chain.reset(convertToStandardModel(chain.release()));
  if (nx != current.width || ny != current.height) {
    chain.reset(createScale(chain.release(), Size{std::max(nx, 1), std::max(ny, 1)}));
    if (nx == tw && ny == th) return chain.release();
    current = sizeOf(*chain);
  }
  // When the width grows, the vertical pass goes first and works on the narrower rows.
  const bool yFirst = yChanges && current.width < wx;

  // Read after conversion and scaling, because the pair must fit the rows the passes will get.
  const DataModel* model = chain->getDataModel();
  Pair pair{};
  if (!model || !pairFor(*model, alphaAware, pair)) return nullptr;
  const auto addX = [&] {
    if (xChanges) chain.reset(xPass(pair, chain.release(), wx, kernel, alphaAware));
  };
  const auto addY = [&] {
    if (yChanges) chain.reset(yPass(pair, chain.release(), wy, kernel, alphaAware));
  };
  // A Bitonal pair keeps the horizontal pass first, since its vertical pass is the gray one and
  // takes the gray rows the horizontal one leaves.
  if (yFirst && pair != Pair::Bitonal) {
    addY();
    addX();
  } else {
    addX();
    addY();
  }
  // Makes up for an axis that fastAxis halved, such as a width resampled to 1000 for a target of
  // 2000.
  if (wx != tw || wy != th) chain.reset(createScale(chain.release(), target));
  return chain.release();
}

}  // namespace Oxel
