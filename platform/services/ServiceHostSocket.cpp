// The service host's socket.
#include "handset/internal/ServiceHostSocket.h"

namespace handset::services {

std::filesystem::path HostSocketPath() { return RunSocketPath("services.sock"); }

}  // namespace handset::services
