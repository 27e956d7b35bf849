// shell32.exe: the device's shell. It runs until `handset stop` asks it to end.
#include <cstdio>

#include "ShellServer.h"
#include "handset/Program.h"

int ProgramMain(handset::ModuleHandle instance, std::u16string_view commandLine, int showCommand) {
  handset::shell::ShellServer server;
  if (!server.Start()) return 1;
  return server.Run();
}
