/*
 * Defines the constructor and destructor where TiledImage is complete, as unique_ptr's deleter
 * requires.
 */
#include "transforms/TemporaryImageHolder.h"

#include "core/image/TiledImage.h"

namespace Oxel {

TemporaryImageHolder::TemporaryImageHolder() = default;
TemporaryImageHolder::~TemporaryImageHolder() = default;

}  // namespace Oxel
