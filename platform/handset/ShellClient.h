// The handset command's side of the device's shell: one request, one answer.
#pragma once
#include <optional>
#include <string>

#include "handset/Json.h"

namespace handset::cli {

// Sends `request` to the running shell and waits for its answer; nullopt (with a
// message prefixed by `command`) when no shell runs or it does not answer.
std::optional<JsonValue> AskShell(const char* command, JsonValue request, int timeoutSeconds = 30);
// The screen page's address that the running shell wrote, empty when none.
std::string ScreenUrl();

}  // namespace handset::cli
