#pragma once

#include "runtime/blit/RowShearer.h"

// What every row shearer holds: its width in bytes. Work buffers come from
// the C heap unless a shearer says otherwise.
class RowShearerBase : public Oxel::RowShearer {
 public:
  int width() const { return width_; }
  void* allocateWorkBuffer(int bytes) override;
  void releaseWorkBuffer(void* buffer) override;

 protected:
  explicit RowShearerBase(int width) : width_(width < 0 ? 0 : width) {}

 private:
  int width_;
};

// Work buffers on 16-byte boundaries, for the 16-byte lane shearers.
class AlignedWorkBufferShearer : public RowShearerBase {
 public:
  void* allocateWorkBuffer(int bytes) override;
  void releaseWorkBuffer(void* buffer) override;

 protected:
  using RowShearerBase::RowShearerBase;
};
