#pragma once

#include <memory>

#include "oxel/RowProviderInterface.h"

namespace Oxel {

class Image;

// Delivers the whole of an image it owns, and deletes the image with itself.
class DeadmanImageRowProvider : public RowProviderInterface {
 public:
  // Owns the image (which may be null). When the image gives no provider the
  // image is deleted at once and nothing is delivered.
  explicit DeadmanImageRowProvider(Image* image);
  ~DeadmanImageRowProvider() override;  // the provider first, then the image

  void getNextRow(DataBuffer& out) override;
  int getRowsRemaining() const override;
  Size& getSize(Size& out) const override;
  const DataModel* getDataModel() const override;
  bool hasRuns() const override;
  bool getNextRun(int& start, int& length) override;
  void resetRuns() override;
  int getRunCount() const override;
  int getRowBytes() const override;
  bool isValid() const override;

 private:
  std::unique_ptr<Image> image_;
  std::unique_ptr<RowProviderInterface> provider_;
};

}  // namespace Oxel
