/*
 * Registers image codecs in the facade's state and lets a host walk them by index, from 0 to
 * GetNumCodecs() - 1.
 */
#include "oxel/Velorin.h"

#include "facade/FacadeBoundary.h"
#include "facade/FacadeState.h"
#include "oxel/ImageFormatCodec.h"

HRESULT Velorin::RegisterFormatCodec(Oxel::ImageFormatCodec* codec) {
  return facadeBoundary([&]() -> HRESULT {
    FacadeState* state = getFacadeState();
    if (!codec) return E_INVALIDARG;
    registerFacadeCodec(*state, codec);
    return S_OK;
  });
}

unsigned int Velorin::GetNumCodecs() {
  unsigned int count = 0;
  facadeBoundary([&]() -> HRESULT {
    count = static_cast<unsigned int>(getFacadeState()->codecs.size());
    return S_OK;
  });
  return count;
}

Oxel::ImageFormatCodec* Velorin::GetCodec(unsigned int index) {
  Oxel::ImageFormatCodec* codec = nullptr;
  facadeBoundary([&]() -> HRESULT {
    const FacadeState* state = getFacadeState();
    // An index at or past the end leaves the result null: with 3 codecs, GetCodec(3) returns null.
    if (index < state->codecs.size()) codec = state->codecs[index];
    return S_OK;
  });
  return codec;
}
