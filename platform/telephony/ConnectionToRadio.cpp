// The connection to the radio: a socket to it and one request with its answer.
#include "handset/internal/ConnectionToRadio.h"

namespace handset::radio {

int ConnectToRadio() { return ConnectRunSocket(RadioSocketPath()); }

std::optional<JsonValue> AskRadio(const JsonValue& request, int timeoutMs) {
  return AskRunSocket(RadioSocketPath(), request, kMaxRadioLine, timeoutMs);
}

}  // namespace handset::radio
