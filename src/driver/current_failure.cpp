/*
 * Rethrows the exception in flight to sort it by type; the std::exception handler comes after the
 * two derived types it would otherwise catch.
 */
#include "driver/current_failure.h"

#include <exception>
#include <new>

namespace ropebench {

Failure currentFailure() {
  try {
    throw;
  } catch (const FailureError& error) {
    return error.failure();
  } catch (const std::bad_alloc&) {
    return Failure::fail("out of memory");
  } catch (const std::exception& error) {
    return Failure::fail(error.what());
  } catch (...) {
    return Failure::fail("unknown exception");
  }
}

}  // namespace ropebench
