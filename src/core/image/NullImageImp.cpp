/*
 * Answers image operations with fixed, empty results, so a caller holding this object can call it
 * without first checking what kind of image it is. Apart from the data model, methods that return
 * a pointer give null, so their results still need a test. A row source passed in is deleted at
 * once, unread. The registration id is the only value a setter here stores.
 */
#include "core/image/NullImageImp.h"

#include "oxel/RowProviderInterface.h"

namespace Oxel {

NullImageImp::NullImageImp()
    : model_(static_cast<SampleFormat>(0), DataType1Bit, 1), clearColor_(PixelTypeData1) {}

NullImageImp::~NullImageImp() = default;

void NullImageImp::construct(const FileReadDescriptor&, TileSizeCode) {}
void NullImageImp::construct(RowProviderInterface* source, OrientationCode, TileSizeCode) {
  // Deleting null does nothing, so a null source needs no test here or in the paste and blend
  // methods.
  delete source;
}
void NullImageImp::construct(void*, int, int, const Size&, const DataModel&) {}
void NullImageImp::construct(const Size&, const DataModel&, PixelValue, TileSizeCode) {}
void NullImageImp::construct(const ImageRep&) {}

// Two separate null images count as the same, since neither has content to compare.
bool NullImageImp::isSameImage(const ImageRep& other) const {
  return dynamic_cast<const NullImageImp*>(&other) != nullptr;
}

const Size& NullImageImp::getSize() const { return size_; }
int NullImageImp::getTileCount(int&, int&) const { return 0; }
void NullImageImp::getTileSize(Size& out) const { out = Size{}; }
// A change made through this pointer alters this image's model, although setDataModel ignores its
// argument.
DataModel* NullImageImp::getDataModel() { return &model_; }
FileReadDescriptor* NullImageImp::getFileReadDescriptor() { return nullptr; }
const PixelValue& NullImageImp::getClearColor() const { return clearColor_; }
void NullImageImp::setClearColor(PixelValue) {}
// Stays false even after a construct call, because no overload stores anything.
bool NullImageImp::isConstructed() const { return false; }
bool NullImageImp::isModified() const { return false; }
bool NullImageImp::isStatic() const { return false; }
void NullImageImp::setDataModel(const DataModel&) {}

ImageContextRep* NullImageImp::createContext(int, const Size&, const Offset&, int) {
  return nullptr;
}

RowProviderInterface* NullImageImp::readOriented(const Size&, const Offset&, OrientationCode) {
  return nullptr;
}

RowProviderInterface* NullImageImp::read(const Size&, const Offset&) { return nullptr; }
void NullImageImp::clear() {}

void NullImageImp::paste(RowProviderInterface* source, const Offset&, bool) { delete source; }

void NullImageImp::blend(RowProviderInterface* source, const Offset&, int, bool) {
  delete source;
}

void NullImageImp::addReactor(ImageReactorInterface*) {}
void NullImageImp::removeReactor(ImageReactorInterface*) {}
bool NullImageImp::disableTileLocking(bool) { return false; }

int NullImageImp::getRegistrationId() const { return registrationId_; }
void NullImageImp::setRegistrationId(int id) { registrationId_ = id; }
void NullImageImp::removeContext(int) {}

void NullImageImp::pasteColumns(RowProviderInterface* source, const Offset&) { delete source; }

}  // namespace Oxel
