// The connection to the service host: one request with its answer.
#include "handset/internal/ConnectionToServiceHost.h"

#include "handset/Errors.h"

namespace handset::services {

std::optional<JsonValue> AskHost(const JsonValue& request, int timeoutMs) {
  uint32_t error = 0;
  std::optional<JsonValue> reply = AskRunSocket(HostSocketPath(), request, kMaxServiceLine, timeoutMs, &error);
  if (!reply) SetLastError(error);
  return reply;
}

}  // namespace handset::services
