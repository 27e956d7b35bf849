// The shell's socket "shell.sock" in the device's run folder, the length of its lines and
// how a window handle is written in the messages declared in protocol/ShellProtocol.h:
// what the shell and its clients share.
#pragma once
#include <cstddef>
#include <filesystem>
#include <string>

#include "handset/Window.h"
#include "handset/internal/MessageCodec.h"
#include "handset/internal/protocol/ShellProtocol.h"

#pragma GCC visibility push(default)

namespace handset::windows {

// Every message is one JSON object on one line (platform/process/RunSocket.h frames them);
// a line longer than this ends the connection, one that is not a JSON object is dropped.
constexpr size_t kMaxLine = 8 * 1024 * 1024;

// The socket of the device's shell, in the device's run folder; empty outside a device.
std::filesystem::path ShellSocketPath();

// A window handle as the messages carry it (lower-case hexadecimal), and back; null for a
// text that is none.
std::string HandleText(WindowHandle handle);
WindowHandle HandleFromText(const std::string& text);

}  // namespace handset::windows

#pragma GCC visibility pop
