/*
 * Defines the set's constructor and destructor, both with default behaviour.
 */
#include "codecs/native/BmpPropertySetIterator.h"

BmpPropertySetIterator::BmpPropertySetIterator() = default;
BmpPropertySetIterator::~BmpPropertySetIterator() = default;
