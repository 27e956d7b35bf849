// The connection to the service host: its socket and one request with its answer.
#include "handset/internal/ConnectionToServiceHost.h"

#include "handset/Errors.h"

namespace handset::services {

std::filesystem::path HostSocketPath() { return RunSocketPath("services.sock"); }

std::optional<JsonValue> AskHost(const JsonValue& request, int timeoutMs) {
  uint32_t error = 0;
  std::optional<JsonValue> reply = AskRunSocket(HostSocketPath(), request, kMaxServiceLine, timeoutMs, &error);
  if (!reply) SetLastError(error);
  return reply;
}

}  // namespace handset::services
