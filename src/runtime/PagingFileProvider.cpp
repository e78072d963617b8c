/*
 * Defines the provider's destructor out of line, with no work of its own.
 */
#include "oxel/PagingFileProvider.h"

PagingFileProvider::~PagingFileProvider() = default;
