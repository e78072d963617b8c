#pragma once

#include "oxel/Export.h"
#include "oxel/HeapOperators.h"

namespace Oxel {

// The implementation interface of an image context (random access to the
// pixels of an image region). Its pixel operations follow the destructor.
class OXEL_API ImageContextRep {
 public:
  virtual ~ImageContextRep();
};

class ImageContext;
OXEL_API ImageContextRep* getHandleImp(const ImageContext& handle);

// A handle owning one context implementation. A handle made for an image
// that offers no context is empty: isConstructed answers false.
class OXEL_API ImageContext : public HeapOperators {
 public:
  explicit ImageContext(ImageContextRep* rep) : rep_(rep) {}
  ~ImageContext();
  ImageContext(const ImageContext&) = delete;
  ImageContext& operator=(const ImageContext&) = delete;

  bool isConstructed() const { return rep_ != nullptr; }

 private:
  friend ImageContextRep* getHandleImp(const ImageContext& handle);
  ImageContextRep* rep_;
};

}  // namespace Oxel
