#pragma once

namespace Oxel {

class RowProviderInterface;

// Rows of a plain-data model that is also a colour model, converted to the
// first of bitonal, gray, 256-entry palette and 32-bit RGB that the model
// converts to. Any other provider (and a plain model that converts to none
// of them) is returned unchanged. The result owns the provider; null gives
// null.
RowProviderInterface* convertToStandardModel(RowProviderInterface* provider);

}  // namespace Oxel
