// The radio's socket and the client side of one request.
#include "handset/internal/RadioProtocol.h"

namespace handset::radio {

std::filesystem::path RadioSocketPath() { return RunSocketPath("radio.sock"); }

int ConnectToRadio() { return ConnectRunSocket(RadioSocketPath()); }

std::optional<JsonValue> AskRadio(const JsonValue& request, int timeoutMs) {
  return AskRunSocket(RadioSocketPath(), request, kMaxRadioLine, timeoutMs);
}

}  // namespace handset::radio
