// The report list of the SMS filter manager's main window: owner-drawn rows over a tiled
// background picture, with the list's own procedure wrapped so that the background stays
// aligned when the list scrolls.
#pragma once
#include "BlockList.h"
#include "handset/Controls.h"
#include "handset/Program.h"
#include "handset/Window.h"

// The record a wrapped list's window property "Wrapper" names: the procedure the wrapper
// replaced, to which every message is passed on.
struct WrappedList {
  handset::WindowProcedure previous = nullptr;
};

class ListViewWrapper : private WrappedList {
 public:
  // Creates the list in report mode with fixed owner drawing (a child of `parent` when one
  // is given, visible when asked) and puts the wrapper's procedure in place of the list's.
  bool Create(handset::WindowHandle parent, const handset::Rect& rect, bool visible, int controlId,
              handset::ModuleHandle instance);
  // The picture tiled behind the rows, at its own size; 0 means the plain window colour.
  void SetBackground(int pictureId);
  // A row with the entry's name in column 0 (state image 1, the unchecked box) and its
  // number in column 1; the row's position, -1 on failure.
  int InsertRow(int position, const FilterEntry& entry);
  void DrawRow(const handset::DrawItemInfo& item);
  handset::WindowHandle Window() const { return m_list; }
  void Forget() { m_list = nullptr; }

 private:
  static intptr_t WrapperProc(handset::WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);

  handset::WindowHandle m_list = nullptr;
  handset::ModuleHandle m_instance = nullptr;
  int m_picture = 0;
};

// Wraps a list's procedure the same way and draws nothing itself: the pickers' lists
// with tick boxes and full-row selection.
class CheckListView : private WrappedList {
 public:
  bool Create(handset::WindowHandle parent, const handset::Rect& rect, int controlId, handset::ModuleHandle instance);
  handset::WindowHandle Window() const { return m_list; }

 private:
  handset::WindowHandle m_list = nullptr;
};
