// The task manager's program-wide state, owned by its one thread.
#pragma once
#include <memory>
#include <string>

#include "LanguageTable.h"
#include "TaskViewTextTable.h"
#include "handset/Process.h"
#include "handset/Thread.h"
#include "handset/Window.h"

inline constexpr const char16_t* kInstanceMutexName = u"KVPVIEWCE";

class CTaskView {
 public:
  static CTaskView& Get();

  // Start-up without windows: the language table (none when "muilng.dat" does not load),
  // the title, the class name, the platform and the background picture.
  void Initialise(handset::ModuleHandle instance, const std::u16string& programFolder);
  // Destroys the window and releases the snapshot and the language table.
  void Reset();

  // The looked-up text, copied out of the table's shared result buffer.
  std::u16string Text(TaskViewText text);
  // A message box with the title as its caption.
  int Message(handset::WindowHandle owner, TaskViewText text, uint32_t type);

  handset::ModuleHandle instance = nullptr;
  std::unique_ptr<LanguageTable> table;
  std::u16string title;
  std::u16string className;
  bool smartphone = false;
  bool pocketPc = false;  // its soft-key bar overlaps the window's client area
  int backgroundPicture = 0;

  std::unique_ptr<handset::ToolhelpSnapshot> snapshot;
  handset::WindowHandle mainWindow = nullptr;
  handset::WindowHandle bar = nullptr;
  handset::WindowHandle processList = nullptr;
  handset::WindowHandle threadList = nullptr;
  handset::WindowHandle frontList = nullptr;
  int firstColumnWidth = 0;

 private:
  CTaskView() = default;
};
