// The SMS filter manager's program-wide state and its start-up steps without windows.
#include "CSmsWarden.h"

#include "PlatformType.h"
#include "ProductKey.h"
#include "SmsWardenIds.h"
#include "handset/DeviceInfo.h"
#include "handset/Dialog.h"

namespace {
constexpr size_t kMaxTitle = 31;
}

CSmsWarden& CSmsWarden::Get() {
  static CSmsWarden* app = new CSmsWarden();  // lives to the process's end, like its window
  return *app;
}

void CSmsWarden::Initialise(handset::ModuleHandle module, const std::u16string& folder) {
  instance = module;
  programFolder = folder;
  // Without a program folder there is no language file: every text is the built-in one.
  table = folder.empty() ? nullptr : LoadLanguageFile(folder, kSmsWardenSection);
  platformType = DetectPlatformType();
  screenKind = ScreenKindOf(handset::GetScreenSize());
  backgroundPicture = screenKind == 1 ? res::kBackgroundSmall : res::kBackground;
  title = Text(u"IDS_APP_TITLE").substr(0, kMaxTitle);
}

void CSmsWarden::LoadList() {
  list.ClearEntries();
  // Only the two handset kinds have a place for the list; another kind loads nothing.
  std::u16string path = ListFilePath(platformType, kFilterListFile);
  if (!path.empty()) list.LoadBlackList(path);
}

void CSmsWarden::PrepareSpamFolderAndSettings() {
  StoreSession& session = settings.session;
  if (handset::com::Failed(session.LogonAndOpenStore(kSmsStoreName)) ||
      handset::com::Failed(session.OpenFolder(kFolderInbox))) {
    session.Close();
    return;
  }
  uint32_t disposition = 0;
  if (handset::RegistryKey::Create(handset::RegistryRoot::kCurrentUser, kSmsWardenSettingsKey, settings.key, &disposition) ==
          0 &&
      disposition == handset::kRegCreatedNewKey) {
    settings.key.SetDword(u"Act", 0);
  }
  handset::mapi::Folder* spam = nullptr;
  if (handset::com::Succeeded(session.OpenOrCreateSubfolder(kSpamFolderName, &spam))) spam->Release();
}

void CSmsWarden::Reset() {
  if (mainWindow && handset::IsWindow(mainWindow)) handset::DestroyWindow(mainWindow);
  mainWindow = bar = nullptr;
  list = FilterList();
  programFolder.clear();
  settings.session.Close();
  settings.key.Close();
  editMode = EditorMode::kAdd;
  editPosition = -1;
  table.reset();
}

std::u16string CSmsWarden::Text(SmsWardenText text) {
  return Lookup(table.get(), kSmsWardenSection, text.Key(), text.Default());
}

int CSmsWarden::Message(SmsWardenText text) {
  return handset::MessageBox(nullptr, Text(text), title, handset::kMbOk | handset::kMbIconInformation);
}
