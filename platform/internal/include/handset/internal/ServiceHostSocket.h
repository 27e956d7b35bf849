// The service host's socket "services.sock" in the device's run folder and the length of
// its lines (the messages are declared in protocol/ServiceHostProtocol.h): what the host
// and its clients share.
#pragma once
#include <cstddef>
#include <filesystem>

#include "handset/internal/MessageCodec.h"
#include "handset/internal/RunSocket.h"
#include "handset/internal/protocol/ServiceHostProtocol.h"

#pragma GCC visibility push(default)

namespace handset::services {

// Requests and replies are small; a longer line is refused.
constexpr size_t kMaxServiceLine = 64 * 1024;

// The host's socket in the current device's run folder; empty outside a device.
std::filesystem::path HostSocketPath();

}  // namespace handset::services

#pragma GCC visibility pop
