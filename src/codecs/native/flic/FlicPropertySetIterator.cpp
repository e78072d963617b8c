/*
 * Supplies the property set without adding anything to it.
 */
#include "codecs/native/flic/FlicPropertySetIterator.h"

FlicPropertySetIterator::FlicPropertySetIterator() = default;
FlicPropertySetIterator::~FlicPropertySetIterator() = default;
