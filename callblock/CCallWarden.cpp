// The call-blocking manager's program-wide state and its start-up steps without windows.
#include "CCallWarden.h"

#include "CallWardenIds.h"
#include "PlatformType.h"
#include "handset/DeviceInfo.h"
#include "handset/Dialog.h"
#include "handset/Resources.h"

namespace {
constexpr size_t kMaxTitle = 100;
}

CCallWarden& CCallWarden::Get() {
  // Never deleted, so no destructor runs for it during the process's exit.
  static CCallWarden* app = new CCallWarden();  // lives to the process's end, like its window
  return *app;
}

// The order matters: the class name is loaded through the instance, and the title needs the
// language table. On failure the instance and folder are already set, but the title and platform
// are not.
bool CCallWarden::Initialise(handset::ModuleHandle module, const std::u16string& folder) {
  instance = module;
  programFolder = folder;
  table = LoadLanguageFile(folder, kCallWardenSection);
  if (!table) return false;
  className = handset::LoadString(instance, res::kClassName).substr(0, kMaxTitle);
  title = Text(u"IDS_APP_TITLE").substr(0, kMaxTitle);
  platformType = DetectPlatformType();
  screenKind = ScreenKindOf(handset::GetScreenSize());
  backgroundPicture = screenKind == 2 ? res::kBackgroundMedium : res::kBackground;
  return true;
}

void CCallWarden::LoadList() {
  // LoadBlackList keeps the old entries when the file does not open, so they are cleared first.
  list.ClearEntries();
  list.LoadBlackList(ListFilePath(platformType, kBlockListFile));
}

// The window goes first, while the table and list still exist, because DestroyWindow sends its
// messages to the window procedure before it returns.
void CCallWarden::Reset() {
  if (mainWindow && handset::IsWindow(mainWindow)) handset::DestroyWindow(mainWindow);
  mainWindow = bar = listView = nullptr;
  list = BlockList();
  programFolder.clear();
  editMode = kModeAdd;
  editPosition = -1;
  table.reset();
}

std::u16string CCallWarden::Text(CallWardenText text) {
  return Lookup(table.get(), kCallWardenSection, text.Key(), text.Default());
}

int CCallWarden::Message(CallWardenText text) {
  return handset::MessageBox(nullptr, Text(text), title, handset::kMbOk | handset::kMbIconInformation);
}
