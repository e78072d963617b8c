/*
 * Defines the defaulted special members of the external-correlation interface and class; copying
 * is memberwise, and no other behaviour is added.
 */
#include "oxel/FormatCodecExternalCorrelation.h"

namespace Oxel {

FormatCodecExternalCorrelationInterface::~FormatCodecExternalCorrelationInterface() = default;

FormatCodecExternalCorrelation::FormatCodecExternalCorrelation() = default;
FormatCodecExternalCorrelation::FormatCodecExternalCorrelation(
    const FormatCodecExternalCorrelation& other) = default;
FormatCodecExternalCorrelation::~FormatCodecExternalCorrelation() = default;

}  // namespace Oxel
