// handset services: lists the services the device's service host runs.
#include <cstdio>

#include "Command.h"
#include "RequireDevice.h"
#include "handset/Services.h"
#include "handset/Text.h"

namespace handset::cli {

namespace {

int Services(const Invocation& inv) {
  if (!inv.args.empty()) {
    UsageError("services", "takes no arguments");
    return 2;
  }
  if (!RequireDevice("services")) return 1;
  auto list = ListRunningServices();
  if (!list) {
    std::fprintf(stderr, "handset services: no service host runs on this device (start it with 'handset boot')\n");
    return 1;
  }
  for (const RunningServiceInfo& s : *list)
    std::printf("%s %s %s\n", Utf16ToUtf8(s.name).c_str(), Utf16ToUtf8(s.handleName).c_str(),
                Utf16ToUtf8(s.dll).c_str());
  return 0;
}

const Command servicesCommand("services", "", "Lists the running services: name, handle name, library.", Services);

}  // namespace
}  // namespace handset::cli
