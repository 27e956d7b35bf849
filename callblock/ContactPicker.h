// The two-step contact picker the call-blocking and SMS filter managers share: step 1 ticks
// phone kinds, step 2 the contacts' numbers of those kinds, which are added to the program's
// name-and-number list. Step 2 can go back to step 1, whose ticks are kept.
#pragma once
#include <string>

#include "BlockList.h"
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

// The program's built-in texts, used where its section of the language file has none.
struct ContactPickerTexts {
  const char16_t* typesTitle;    // IDS_DLGSELTITLE
  const char16_t* nameHeader;    // IDS_LH_NAME
  const char16_t* numberHeader;  // IDS_LH_NUMBER
  const char16_t* saveFailed;    // IDS_SAVEFAIL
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
