// Shared window helpers of the scanner.
#include "ScannerUi.h"

#include "CKivCEApp.h"
#include "CMuiMenuBar.h"
#include "ProgramWindow.h"
#include "Relabel.h"
#include "handset/Text.h"

// Ties the scanner's windows to the program's shared state: its instance, image list and language
// texts. The bar, dialog and menu helpers hold the text lock while relabelling code reads the
// whole table, whereas the list helpers ask the app for one text at a time. FillIconList and
// DrawIconRow index the same kind of row array, and RowOfDigit turns a key into such an index, so
// a window must give them matching rows and counts.
bool MakeFullScreen(handset::WindowHandle dialog, bool doneButton) {
  handset::InitDialogInfo info;
  info.dialog = dialog;
  info.flags = handset::kShidifSizeDlgFullScreen | handset::kShidifSipDown |
               (doneButton ? handset::kShidifDoneButton : 0);
  return handset::InitDialog(info);
}

handset::WindowHandle CreateScannerBar(handset::WindowHandle owner, int barId, uint32_t flags) {
  CKivCEApp& app = CKivCEApp::Get();
  // Held until the return, so the table stays locked for as long as the relabelling reads it; the
  // scan thread looks up texts as well.
  handset::CriticalSectionLock hold(app.texts.Lock());
  return CreateRelabelledBar(owner, barId, app.instance, app.texts.Table(), kScannerSection, flags);
}

void RelabelScannerDialog(handset::WindowHandle dialog) {
  CKivCEApp& app = CKivCEApp::Get();
  handset::CriticalSectionLock hold(app.texts.Lock());
  RelabelDialog(dialog, kScannerSection, app.texts.Table());
}

void RelabelScannerMenu(handset::MenuHandle menu) {
  CKivCEApp& app = CKivCEApp::Get();
  handset::CriticalSectionLock hold(app.texts.Lock());
  RelabelMenu(menu, kScannerSection, app.texts.Table());
}

void FillIconList(handset::WindowHandle list, const IconRow* rows, int count, std::u16string_view column) {
  CKivCEApp& app = CKivCEApp::Get();
  handset::SendMessage(list, handset::kLvmSetExtendedStyle, 0, handset::kLvsExFullRowSelect);
  handset::SendMessage(list, handset::kLvmSetImageList, handset::kLvsilSmall,
                       reinterpret_cast<intptr_t>(app.images));
  handset::Rect client;
  handset::GetClientRect(list, &client);
  // The width is measured once, so the list must already have its final size here.
  handset::ListViewInsertColumn(list, 0, column, client.Width());
  for (int i = 0; i < count; ++i) {
    handset::ListViewInsertItem(list, i, app.Text(rows[i].text), i);
  }
  SelectFirstRow(list);
}

void DrawIconRow(const handset::DrawItemInfo& item, int backgroundPicture, const IconRow* rows, int count) {
  // Ids outside 0 to count - 1 would read past the rows; an empty owner-drawn list can report -1.
  if (item.itemId < 0 || item.itemId >= count) return;
  CKivCEApp& app = CKivCEApp::Get();
  const IconRow& row = rows[item.itemId];
  handset::DrawPicture(item.surface, app.instance, backgroundPicture, item.rect);
  bool selected = (item.state & handset::kOdsSelected) != 0;
  // Painted after the background picture, which would otherwise cover the highlight, and before
  // the number, image and text.
  if (selected) handset::FillRect(item.surface, item.rect, handset::GetSysColor(handset::kColorHighlight));
  handset::SetTextColor(item.surface, handset::GetSysColor(selected ? handset::kColorHighlightText
                                                                     : handset::kColorWindowText));
  handset::Rect number = item.rect;
  // With a left edge of 0, the number is centred in 0 to 16, the image starts at 18 and the text
  // at 38.
  number.right = number.left + 16;
  handset::DrawText(item.surface, handset::ToDecimal(item.itemId + 1), number,
                    handset::kDtCenter | handset::kDtVCenter | handset::kDtSingleLine);
  handset::DrawImage(item.surface, app.images, row.image, item.rect.left + 18, item.rect.top + 2);
  handset::Rect text = item.rect;
  text.left += 38;
  handset::DrawText(item.surface, app.Text(row.text), text,
                    handset::kDtLeft | handset::kDtVCenter | handset::kDtSingleLine | handset::kDtEndEllipsis);
}

int RowOfDigit(uintptr_t character, int count) {
  // With a count of 3, '2' gives row 1, while '0' and '4' give -1. Keep count at 9 or below,
  // because ':' follows '9'.
  if (character < u'1' || character >= static_cast<uintptr_t>(u'1' + count)) return -1;
  return static_cast<int>(character - u'1');
}
