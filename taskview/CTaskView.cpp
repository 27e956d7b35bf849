// The task manager's program-wide state and its start-up steps without windows.
#include "CTaskView.h"

#include "PlatformType.h"
#include "TaskViewIds.h"
#include "handset/DeviceInfo.h"
#include "handset/Dialog.h"
#include "handset/Resources.h"
#include "handset/Text.h"

namespace {
// Holds the one CTaskView object that the window, lists and dialogs share, and fills it at
// start-up. Initialise has to load the language table before it asks for the title, because Text
// looks the title up there. Titles longer than this limit are cut.
constexpr size_t kMaxTitle = 99;
}

CTaskView& CTaskView::Get() {
  static CTaskView* app = new CTaskView();  // lives to the process's end, like its window
  return *app;
}

void CTaskView::Initialise(handset::ModuleHandle module, const std::u16string& programFolder) {
  instance = module;
  table = LoadLanguageFile(programFolder, kTaskViewSection);
  title = Text(u"IDS_APPNAME").substr(0, kMaxTitle);
  className = handset::LoadString(instance, res::kClassName);
  std::u16string platform = handset::PlatformTypeText();
  smartphone = handset::EqualsNoCase(platform, u"SmartPhone");
  pocketPc = handset::EqualsNoCase(platform, u"PocketPC");
  backgroundPicture = ScreenKindOf(handset::GetScreenSize()) == 1 ? res::kBackgroundSmall : res::kBackground;
}

// The window may already be gone, hence the IsWindow check. The handles are cleared here too,
// since the window procedure does so only when it handles the destroy message.
void CTaskView::Reset() {
  if (mainWindow && handset::IsWindow(mainWindow)) handset::DestroyWindow(mainWindow);
  mainWindow = bar = processList = threadList = frontList = nullptr;
  snapshot.reset();
  table.reset();
}

std::u16string CTaskView::Text(TaskViewText text) {
  return Lookup(table.get(), kTaskViewSection, text.Key(), text.Default());
}

int CTaskView::Message(handset::WindowHandle owner, TaskViewText text, uint32_t type) {
  return handset::MessageBox(owner, Text(text), title, type);
}
