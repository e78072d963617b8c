#include "oxel/FileIOTicket.h"

namespace Oxel {

FileIOTicket::~FileIOTicket() = default;

}  // namespace Oxel
