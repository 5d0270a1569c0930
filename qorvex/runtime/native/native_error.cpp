#include "qorvex/runtime/native/native_error.hpp"

#include <cstring>

namespace qorvex::runtime {

std::string systemErrorText(int code) {
  char buffer[256];
  // The GNU form answers a pointer that may or may not be the buffer.
  const char* text = strerror_r(code, buffer, sizeof buffer);
  return text ? std::string(text) : std::string("error ") + std::to_string(code);
}

void raiseNativeError(int code) { throw NativeErrorFailure(code, systemErrorText(code)); }

}  // namespace qorvex::runtime
