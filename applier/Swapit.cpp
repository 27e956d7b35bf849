// Swapit.exe: runs the update applier when started with "inner", and does nothing otherwise.
#include "CUpdate.h"
#include "handset/Program.h"

int ProgramMain(handset::ModuleHandle, std::u16string_view commandLine, int) {
  if (commandLine == u"inner") CUpdate::Update();
  return 0;
}
