// The start-up code of device programs: main() registers the process, runs ProgramMain
// on the main thread with its message queue, and records the exit code. A program started
// by hand from a host folder only says how it is started.
#include "handset/Messages.h"
#include "handset/Program.h"
#include "handset/internal/ProcessStartup.h"

namespace {
// The instance handle a program receives; it designates the program's own image.
char programInstance;
}  // namespace

int main(int argc, char** argv) {
  if (std::optional<int> answered = handset::AnswerHostStart(argc, argv)) return *answered;
  std::u16string commandLine = handset::StartProgram(argc, argv);
  handset::EnsureMessageQueue();
  int code = ProgramMain(reinterpret_cast<handset::ModuleHandle>(&programInstance), commandLine, handset::kShowNormal);
  handset::FinishProgram(static_cast<uint32_t>(code));
  return code;
}
