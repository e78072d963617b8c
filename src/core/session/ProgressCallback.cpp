/*
 * Defines the callback's defaulted destructor out of line, here.
 */
#include "oxel/ProgressCallback.h"

ProgressCallback::~ProgressCallback() = default;
