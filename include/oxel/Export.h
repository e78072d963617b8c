#pragma once

// Marks the library's public classes and functions. The module is built with
// hidden visibility; everything a host or a host codec touches carries this
// mark so that its type identity (dynamic_cast, exception matching) is shared
// across the module boundary.
#define OXEL_API __attribute__((visibility("default")))
