// The connection to the radio: its socket and one request with its answer.
#include "handset/internal/ConnectionToRadio.h"

namespace handset::radio {

std::filesystem::path RadioSocketPath() { return RunSocketPath("radio.sock"); }

int ConnectToRadio() { return ConnectRunSocket(RadioSocketPath()); }

std::optional<JsonValue> AskRadio(const JsonValue& request, int timeoutMs) {
  return AskRunSocket(RadioSocketPath(), request, kMaxRadioLine, timeoutMs);
}

}  // namespace handset::radio
