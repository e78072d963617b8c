/*
 * Adds no state or behaviour of its own to the base property set.
 */
#include "codecs/native/bmp/BmpPropertySetIterator.h"

BmpPropertySetIterator::BmpPropertySetIterator() = default;
BmpPropertySetIterator::~BmpPropertySetIterator() = default;
