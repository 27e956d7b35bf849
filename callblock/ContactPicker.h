// The two-step contact picker the call-blocking and SMS filter managers share: step 1 ticks
// phone kinds, step 2 the contacts' numbers of those kinds, which are added to the program's
// name-and-number list. Step 2 can go back to step 1, whose ticks are kept.
#pragma once
#include <string>

#include "BlockList.h"
#include "BuiltInText.h"
#include "LanguageTable.h"
#include "handset/Program.h"
#include "handset/Window.h"

// One program's resources and commands for the picker's two dialogs.
struct ContactPickerIds {
  int typesDialog;
  int typesBar;
  int numbersDialog;
  int numbersBar;
  int selectAllTypes;
  int invertTypes;
  int cancelTypes;
  int next;
  int selectAllNumbers;
  int invertNumbers;
  int backToTypes;
  int cancelNumbers;
  int done;
};

// The picker's texts that differ between the programs, from the program's table.
struct ContactPickerTexts {
  BuiltInText typesTitle;
  BuiltInText nameHeader;
  BuiltInText numberHeader;
  BuiltInText saveFailed;
};

enum class PickerStep { kTypes, kNumbers };

// A step's list with tick boxes, and the width its columns share.
struct PickList {
  handset::WindowHandle window = nullptr;
  int width = 0;
};

struct ContactPickerSetup {
  ContactPickerIds ids;
  ContactPickerTexts texts;
  handset::ModuleHandle instance;
  LanguageTable* table;
  const char16_t* section;
  const std::u16string* title;  // the program's title, the caption of the picker's messages
  BlockList* list;              // where the picked numbers go; saved when one was added
  // The list of a step's dialog, made there or taken from its template; no window when it
  // cannot be made (the step then stays without rows).
  PickList (*makeList)(handset::WindowHandle dialog, PickerStep step);
  // Shows an entry the picker has just appended to the end of `list`.
  void (*showEntry)(const BlockEntry& entry);
  // Whether the warning that no kind is ticked belongs to step 1's dialog; else it has none.
  bool warningOwnedByDialog;
};

// Runs the picker from step 1 with Mobile ticked, until it is done or cancelled.
void PickContactNumbers(handset::WindowHandle owner, const ContactPickerSetup& setup);
