// The SMS filter manager's program-wide state, owned by its one thread.
#pragma once
#include <memory>
#include <string>

#include "BlockList.h"
#include "KvMAPI.h"
#include "LanguageTable.h"
#include "ListViewWrapper.h"
#include "SmsWardenTextTable.h"
#include "handset/Registry.h"
#include "handset/Window.h"

inline constexpr const char16_t* kFilterListFile = u"key.klt";
inline constexpr const char16_t* kSmsWardenClass = u"KvSmsWarden";

enum class EditorMode { kAdd, kEdit };

// The settings key once opened at start, and the session that made sure of the spam folder.
struct FilterSettings {
  handset::RegistryKey key;
  StoreSession session;
};

class CSmsWarden {
 public:
  static CSmsWarden& Get();

  // Start-up steps without windows: language table (none when "muilng.dat" does not load:
  // the built-in texts are used), title, platform, screen kind and background picture.
  void Initialise(handset::ModuleHandle instance, const std::u16string& programFolder);
  // Forms the list path for the handset kind and loads the list.
  void LoadList();
  // The spam folder and the settings key: only when the "SMS" store and its inbox open.
  void PrepareSpamFolderAndSettings();
  // Destroys the window and forgets everything.
  void Reset();

  std::u16string Text(SmsWardenText text);
  // A message box without owner, with the information icon and the title as caption.
  int Message(SmsWardenText text);

  handset::ModuleHandle instance = nullptr;
  std::u16string programFolder;  // ending in "\"; empty when the platform gave none
  std::unique_ptr<LanguageTable> table;
  std::u16string title;
  int platformType = 4;
  int screenKind = 0;
  int backgroundPicture = 0;
  FilterList list;
  FilterSettings settings;
  EditorMode editMode = EditorMode::kAdd;
  int editPosition = -1;
  handset::WindowHandle mainWindow = nullptr;
  handset::WindowHandle bar = nullptr;
  ListViewWrapper listView;

 private:
  CSmsWarden() = default;
};
