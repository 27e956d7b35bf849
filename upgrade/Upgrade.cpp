// The upgrade program's entry: texts, title, one instance, the update folder, the window, the loop.
#include "PlatformType.h"
#include "ProgramInstance.h"
#include "UpgradeApp.h"
#include "UpgradeWindow.h"
#include "handset/FileStore.h"
#include "handset/Process.h"
#include "handset/Program.h"

namespace {
constexpr size_t kTitleUnits = 31;
}  // namespace

int ProgramMain(handset::ModuleHandle instance, std::u16string_view, int showCommand) {
  CUpgradeApp& app = CUpgradeApp::Get();
  app.instance = instance;
  app.programFolder = handset::GetProgramFolder();
  app.texts.Load(app.programFolder);
  app.title = app.Text(u"app_title").substr(0, kTitleUnits);

  // One instance: the first holds the named object "Upgrade" for its lifetime.
  std::unique_ptr<handset::NamedMutex> mutex = ClaimProgramInstance(kUpgradeClass, app.title);
  if (!mutex) return 0;
  app.platformType = DetectPlatformType();
  app.mainThread = handset::CurrentThreadId();
  RegisterUpgradeClass();
  std::u16string updateFolder = app.programFolder + u"Update";
  if (handset::GetFileAttributes(updateFolder) == handset::kInvalidAttributes &&
      !handset::CreateDirectory(updateFolder)) {
    return 0;
  }
  if (!CreateUpgradeWindow(showCommand)) return 0;
  int code = RunUpgradeLoop();
  // The worker is not waited for: it may still be fetching, so the program ends with it
  // rather than tearing down what it uses.
  handset::ExitProcess(static_cast<uint32_t>(code));
}
