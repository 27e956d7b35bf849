// The main window class and window shared by the suite's programs.
#include "ProgramWindow.h"

#include "handset/Controls.h"

// Sets up a program's main window and helps with its lists. RegisterProgramWindowClass must
// succeed before CreateProgramWindow is called with the same class name, since the window is made
// from that class. The two list helpers work on a list view the caller already has.
bool RegisterProgramWindowClass(handset::WindowProcedure procedure, handset::ModuleHandle instance,
                                std::u16string_view className) {
  handset::WindowClass c;
  c.style = handset::kCsHRedraw | handset::kCsVRedraw;
  c.procedure = procedure;
  c.instance = instance;
  c.background = 0xFFFFFF;
  c.className = className;
  return handset::RegisterClass(c);
}

handset::WindowHandle CreateProgramWindow(std::u16string_view className, std::u16string_view title,
                                          handset::ModuleHandle instance) {
  return handset::CreateWindow(className, title, handset::kWsVisible, handset::kUseDefault, handset::kUseDefault,
                               handset::kUseDefault, handset::kUseDefault, nullptr, 0, instance);
}

void SelectFirstRow(handset::WindowHandle list) {
  // The flags are given as both state and mask, so these two bits are set and the row's others
  // stay as they were.
  handset::ListViewSetItemState(list, 0, handset::kLvisSelected | handset::kLvisFocused,
                                handset::kLvisSelected | handset::kLvisFocused);
}

bool RowParam(handset::WindowHandle list, int row, intptr_t& param) {
  handset::ListViewItem item;
  item.mask = handset::kLvifParam;
  item.item = row;
  // A negative row is turned away before the list is asked; on failure `param` keeps its old
  // value.
  if (row < 0 || handset::SendMessage(list, handset::kLvmGetItem, 0, reinterpret_cast<intptr_t>(&item)) == 0)
    return false;
  param = item.param;
  return true;
}
