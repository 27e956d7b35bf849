// ListViewWrapper and CheckListView: creation, the wrapped procedure and the row drawing.
#include "ListViewWrapper.h"

#include "ListBackground.h"

namespace {

constexpr const char16_t* kWrapperProperty = u"Wrapper";

intptr_t PassOn(handset::WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  auto* wrapped = reinterpret_cast<WrappedList*>(handset::GetProp(window, kWrapperProperty));
  // The saved procedure is still null between the exchange and its assignment in Wrap; a message
  // arriving in that gap takes the default path.
  if (wrapped == nullptr || wrapped->previous == nullptr)
    return handset::DefWindowProc(window, message, wParam, lParam);
  handset::WindowProcedure previous = wrapped->previous;
  // The old procedure was copied above, so it still gets kWmDestroy after the property has gone.
  // Windows wants a window's properties removed before the window is destroyed.
  if (message == handset::kWmDestroy) handset::RemoveProp(window, kWrapperProperty);
  return handset::CallWindowProc(previous, window, message, wParam, lParam);
}

// Puts `procedure` in place of the list's own and attaches the record that keeps the old one.
void Wrap(handset::WindowHandle list, handset::WindowProcedure procedure, WrappedList* record) {
  // The property goes on before the procedure is exchanged, so that the new procedure finds its
  // record from its first message.
  handset::SetProp(list, kWrapperProperty, reinterpret_cast<intptr_t>(record));
  intptr_t old = handset::SetWindowLong(list, handset::kGwlWndProc, reinterpret_cast<intptr_t>(procedure));
  record->previous = reinterpret_cast<handset::WindowProcedure>(old);
}

intptr_t CheckListProc(handset::WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  return PassOn(window, message, wParam, lParam);
}

}  // namespace

bool ListViewWrapper::Create(handset::WindowHandle parent, const handset::Rect& rect, bool visible, int controlId,
                             handset::ModuleHandle instance) {
  // Owner drawing makes the list send kWmDrawItem to its parent, and MainWindowProc hands that on
  // to DrawRow. The object must stay at its address while the window lives, because Wrap stores a
  // pointer to it.
  uint32_t style = handset::kLvsReport | handset::kLvsSingleSel | handset::kLvsOwnerDrawFixed;
  if (parent) style |= handset::kWsChild;
  if (visible) style |= handset::kWsVisible;
  m_instance = instance;
  m_list = handset::CreateWindow(handset::kListViewClass, u"", style, rect.left, rect.top, rect.Width(), rect.Height(),
                                 parent, controlId, instance);
  if (!m_list) return false;
  handset::SendMessage(m_list, handset::kLvmSetExtendedStyle, 0, handset::kLvsExFullRowSelect);
  Wrap(m_list, WrapperProc, this);
  return true;
}

void ListViewWrapper::SetBackground(int pictureId) {
  // The number is kept for DrawRow in either case, but Create has to come first: without a list
  // window nothing is attached.
  m_picture = pictureId;
  // The list without rows shows the tiled picture below its header.
  if (m_list && pictureId) AttachListBackground(m_list, m_instance, pictureId);
}

int ListViewWrapper::InsertRow(int position, const FilterEntry& entry) {
  // The control may put the row somewhere other than asked, for instance at the end when the
  // position is past it, so the later calls use the returned row.
  int row = handset::ListViewInsertItem(m_list, position, EntryName(entry));
  if (row < 0) return -1;
  handset::ListViewSetItemState(m_list, row, handset::StateImageIndex(1), handset::kLvisStateImageMask);
  handset::ListViewSetItemText(m_list, row, 1, EntryNumber(entry));
  return row;
}

void ListViewWrapper::DrawRow(const handset::DrawItemInfo& item) {
  handset::WindowHandle list = item.item;
  uint32_t state =
      static_cast<uint32_t>(handset::SendMessage(list, handset::kLvmGetItemState, static_cast<uintptr_t>(item.itemId),
                                                 handset::kLvisSelected | handset::kLvisDropHilited));
  bool focused = handset::GetFocus() == list;
  bool showAlways = (handset::GetWindowLong(list, handset::kGwlStyle) & handset::kLvsShowSelAlways) != 0;
  // A drop target is highlighted regardless of focus, a selected row only while the list has the
  // focus or carries kLvsShowSelAlways, which Create does not set. The selection therefore loses
  // its highlight while a dialog has the focus.
  bool highlighted = (state & handset::kLvisDropHilited) != 0 ||
                     (((state & handset::kLvisSelected) != 0 || (item.state & handset::kOdsSelected) != 0) &&
                      (focused || showAlways));
  // Column widths as the main window set them: a third and two thirds of the client width.
  handset::Rect client;
  handset::GetClientRect(list, &client);
  // The second column takes the remainder, so no pixel is lost to the division: a width of 176
  // gives 58 and 118.
  const int widths[2] = {client.Width() / 3, client.Width() - client.Width() / 3};
  constexpr int kMargin = 4;
  PaintListRow(item, m_instance, m_picture, highlighted, ListRowCells(item, widths, kMargin),
               (item.state & handset::kOdsFocus) && focused);
}

intptr_t ListViewWrapper::WrapperProc(handset::WindowHandle window, uint32_t message, uintptr_t wParam,
                                      intptr_t lParam) {
  if (message == handset::kWmKeyDown && (wParam == handset::kVkUp || wParam == handset::kVkDown)) {
    // The rows move under a fixed background: the whole list is painted again.
    intptr_t result = PassOn(window, message, wParam, lParam);
    // This comes after PassOn, when the list has already moved its selection and scrolled; true
    // has the background erased as well.
    handset::InvalidateRect(window, nullptr, true);
    return result;
  }
  return PassOn(window, message, wParam, lParam);
}

bool CheckListView::Create(handset::WindowHandle parent, const handset::Rect& rect, int controlId,
                           handset::ModuleHandle instance) {
  // There is no owner drawing here: the control paints its rows and tick boxes itself.
  m_list = handset::CreateWindow(handset::kListViewClass, u"",
                                 handset::kWsChild | handset::kWsVisible | handset::kWsTabStop | handset::kLvsReport |
                                     handset::kLvsSingleSel,
                                 rect.left, rect.top, rect.Width(), rect.Height(), parent, controlId, instance);
  if (!m_list) return false;
  handset::SendMessage(m_list, handset::kLvmSetExtendedStyle, 0,
                       handset::kLvsExCheckBoxes | handset::kLvsExFullRowSelect);
  Wrap(m_list, CheckListProc, this);
  return true;
}

