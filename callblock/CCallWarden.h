// The call-blocking manager's program-wide state, owned by its one thread.
#pragma once
#include <memory>
#include <string>

#include "BlockList.h"
#include "CallWardenTextTable.h"
#include "LanguageTable.h"
#include "handset/Window.h"


// Add (1) or edit (2) in the entry dialog.
constexpr int kModeAdd = 1;
constexpr int kModeEdit = 2;

class CCallWarden {
 public:
  static CCallWarden& Get();

  // Start-up steps without windows: language table (false when "muilng.dat" does not
  // load), class name, title, platform, screen kind and background picture.
  bool Initialise(handset::ModuleHandle instance, const std::u16string& programFolder);
  // Forms the list path and loads the list.
  void LoadList();
  // Destroys the window and forgets everything.
  void Reset();

  std::u16string Text(CallWardenText text);
  // A message box without owner, with the information icon and the title as caption.
  int Message(CallWardenText text);

  handset::ModuleHandle instance = nullptr;
  std::u16string programFolder;  // ending in "\"
  std::unique_ptr<LanguageTable> table;
  std::u16string className;
  std::u16string title;
  int platformType = 4;
  int screenKind = 0;
  int backgroundPicture = 0;
  BlockList list;
  int editMode = kModeAdd;
  int editPosition = -1;
  handset::WindowHandle mainWindow = nullptr;
  handset::WindowHandle bar = nullptr;
  handset::WindowHandle listView = nullptr;

 private:
  CCallWarden() = default;
};
