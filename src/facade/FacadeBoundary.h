#pragma once

#include <new>

#include "oxel/Exceptions.h"
#include "platform/HResult.h"

// Runs the body of an exported function; nothing it throws leaves: a
// library exception is deleted and answered E_FAIL, a failed allocation
// E_OUTOFMEMORY, an HRESULT thrown inside is the answer, anything else E_FAIL.
template <class Body>
HRESULT facadeBoundary(Body&& body) noexcept {
  try {
    return body();
  } catch (Oxel::OXELException* e) {
    delete e;
    return E_FAIL;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (HRESULT hr) {
    return hr;
  } catch (...) {
    return E_FAIL;
  }
}
