/*
 * Adds no behaviour of its own to the base property set.
 */
#include "codecs/native/gif/GifPropertySetIterator.h"

GifPropertySetIterator::GifPropertySetIterator() = default;
GifPropertySetIterator::~GifPropertySetIterator() = default;
