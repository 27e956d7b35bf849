// The handset's controls: static, edit, button, one-line list with spinner, list view,
// tree view, progress bar, image lists and owner drawing. Controls are driven by
// messages (so a worker thread can send them); the inline helpers wrap the messages.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "handset/Window.h"

#pragma GCC visibility push(default)

namespace handset {

// Class names of the built-in controls.
inline constexpr std::u16string_view kStaticClass = u"static";
inline constexpr std::u16string_view kEditClass = u"edit";
inline constexpr std::u16string_view kButtonClass = u"button";
inline constexpr std::u16string_view kListBoxClass = u"listbox";
inline constexpr std::u16string_view kUpDownClass = u"msctls_updown32";
inline constexpr std::u16string_view kListViewClass = u"SysListView32";
inline constexpr std::u16string_view kTreeViewClass = u"SysTreeView32";
inline constexpr std::u16string_view kProgressClass = u"msctls_progress32";
// A page of HTML shown sandboxed: no script runs, nothing is fetched.
inline constexpr std::u16string_view kHtmlViewClass = u"HtmlView";

// Control notifications inside kWmCommand: high word of wParam.
constexpr uint32_t kBnClicked = 0;
constexpr uint32_t kEnChange = 0x0300;
constexpr uint32_t kLbnSelChange = 1;

// ---- static ----
constexpr uint32_t kSsLeft = 0x0;
constexpr uint32_t kSsCenter = 0x1;
constexpr uint32_t kSsIcon = 0x3;

// ---- edit ----
constexpr uint32_t kEsMultiline = 0x0004;
constexpr uint32_t kEsPassword = 0x0020;
constexpr uint32_t kEsReadOnly = 0x0800;
constexpr uint32_t kEsNumber = 0x2000;
constexpr uint32_t kEmLimitText = 0x00C5;
constexpr uint32_t kEmSetInputMode = 0x00DE;  // wParam 0, lParam the mode
constexpr uint32_t kEmGetInputMode = 0x00DD;
constexpr intptr_t kImSpell = 0;
constexpr intptr_t kImAmbiguous = 1;
constexpr intptr_t kImNumbers = 2;

// ---- button ----
constexpr uint32_t kBsPushButton = 0x0;
constexpr uint32_t kBsDefPushButton = 0x1;
constexpr uint32_t kBsCheckBox = 0x2;
constexpr uint32_t kBsAutoCheckBox = 0x3;
constexpr uint32_t kBsRadioButton = 0x4;
constexpr uint32_t kBsGroupBox = 0x7;
constexpr uint32_t kBsAutoRadioButton = 0x9;
constexpr uint32_t kBsOwnerDraw = 0xB;
constexpr uint32_t kBmGetCheck = 0x00F0;
constexpr uint32_t kBmSetCheck = 0x00F1;
constexpr uint32_t kBmClick = 0x00F5;
constexpr uintptr_t kBstUnchecked = 0;
constexpr uintptr_t kBstChecked = 1;

// ---- one-line list (with a spinner buddy) ----
constexpr uint32_t kLbAddString = 0x0180;
constexpr uint32_t kLbInsertString = 0x0181;
constexpr uint32_t kLbDeleteString = 0x0182;
constexpr uint32_t kLbResetContent = 0x0184;
constexpr uint32_t kLbSetCurSel = 0x0186;
constexpr uint32_t kLbGetCurSel = 0x0188;
constexpr uint32_t kLbGetText = 0x0189;
constexpr uint32_t kLbGetTextLen = 0x018A;
constexpr uint32_t kLbGetCount = 0x018B;
constexpr uint32_t kLbSetItemData = 0x019A;
constexpr uint32_t kLbGetItemData = 0x0199;
constexpr intptr_t kLbErr = -1;
constexpr uint32_t kUdmSetBuddy = 0x0400 + 105;
constexpr uint32_t kUdmGetBuddy = 0x0400 + 106;
constexpr uint32_t kUdsSetBuddyInt = 0x0002;
constexpr uint32_t kUdsAlignRight = 0x0004;
constexpr uint32_t kUdsArrowKeys = 0x0020;
constexpr uint32_t kUdsHorz = 0x0040;
constexpr uint32_t kUdsAutoBuddy = 0x0010;
constexpr uint32_t kUdsExpandable = 0x0200;

// ---- progress bar ----
constexpr uint32_t kPbsSmooth = 0x01;
constexpr uint32_t kPbmSetRange = 0x0400 + 1;   // lParam: low word min, high word max
constexpr uint32_t kPbmSetPos = 0x0400 + 2;     // the previous position
constexpr uint32_t kPbmDeltaPos = 0x0400 + 3;
constexpr uint32_t kPbmSetStep = 0x0400 + 4;
constexpr uint32_t kPbmStepIt = 0x0400 + 5;
constexpr uint32_t kPbmSetRange32 = 0x0400 + 6;  // wParam min, lParam max
constexpr uint32_t kPbmGetPos = 0x0400 + 8;

// HTML view: wParam the length in units, lParam the UTF-16 markup; 1 when it was taken.
// The window text stays the page's plain text (what the text screen shows).
constexpr uint32_t kHvmSetHtml = 0x0400 + 0x51;

// ---- image lists ----
// An image list holds pictures of one size; what they show is the picture resource's
// business. Only their number and their picture names matter to the screen.
struct ImageListTag;
using ImageListHandle = ImageListTag*;
ImageListHandle ImageListCreate(int width, int height, uint32_t flags, int initial, int grow);
bool ImageListDestroy(ImageListHandle list);
// Adds the pictures of a picture resource (a strip of `width`-wide pictures); the index
// of the first one added, -1 when the resource is unknown.
int ImageListAddPicture(ImageListHandle list, ModuleHandle instance, int pictureId);
// Adds one icon resource; its index.
int ImageListAddIcon(ImageListHandle list, ModuleHandle instance, int iconId);
int ImageListGetCount(ImageListHandle list);
bool ImageListGetSize(ImageListHandle list, int* width, int* height);
// Image lists built from a bitmap: one picture per `width` pixels of the bitmap, the
// colour `mask` transparent; null when the bitmap resource is unknown.
ImageListHandle ImageListLoadBitmap(ModuleHandle instance, int bitmapId, int width, int grow, uint32_t mask);

// ---- owner drawing ----
// An owner-drawn row or button is drawn by the owner in answer to kWmDrawItem. Drawing
// records what the owner shows (texts, pictures, highlight) on the drawing surface, which
// the screen then renders.
struct DrawSurfaceTag;
using DrawSurface = DrawSurfaceTag*;
constexpr uint32_t kOdtListView = 102;
constexpr uint32_t kOdtButton = 4;
constexpr uint32_t kOdaDrawEntire = 0x1;
constexpr uint32_t kOdsSelected = 0x1;
constexpr uint32_t kOdsFocus = 0x10;
struct DrawItemInfo {
  uint32_t controlType;
  uint32_t controlId;
  int itemId;
  uint32_t action;
  uint32_t state;
  WindowHandle item;
  DrawSurface surface;
  Rect rect;
  intptr_t itemData;
};
constexpr uint32_t kDtLeft = 0x0;
constexpr uint32_t kDtCenter = 0x1;
constexpr uint32_t kDtRight = 0x2;
constexpr uint32_t kDtVCenter = 0x4;
constexpr uint32_t kDtSingleLine = 0x20;
constexpr uint32_t kDtNoPrefix = 0x800;
constexpr uint32_t kDtEndEllipsis = 0x8000;
constexpr uint32_t kColorWindow = 5;
constexpr uint32_t kColorWindowText = 8;
constexpr uint32_t kColorHighlight = 13;
constexpr uint32_t kColorHighlightText = 14;
uint32_t GetSysColor(int index);
void DrawText(DrawSurface surface, std::u16string_view text, const Rect& rect, uint32_t format);
void FillRect(DrawSurface surface, const Rect& rect, uint32_t colour);
// Tiles a picture resource over a rectangle (a background).
void DrawPicture(DrawSurface surface, ModuleHandle instance, int pictureId, const Rect& rect);
void DrawImage(DrawSurface surface, ImageListHandle list, int index, int x, int y);
void SetTextColor(DrawSurface surface, uint32_t colour);
void DrawFocusRect(DrawSurface surface, const Rect& rect);

// ---- painting ----
// A window paints in answer to kWmPaint, between BeginPaint and EndPaint, on the surface
// BeginPaint gives; what it draws there is the window's drawing on the screen until its
// next paint. A window is painted when it is first shown, after InvalidateRect, and after
// a resize when its class asks for redraws; UpdateWindow paints a window that is due.
struct PaintInfo {
  DrawSurface surface = nullptr;
  Rect paint;  // the client area
};
DrawSurface BeginPaint(WindowHandle window, PaintInfo* paint);
bool EndPaint(WindowHandle window, const PaintInfo* paint);
// Marks the window for painting; the rectangle is ignored (the whole client area is
// painted again).
bool InvalidateRect(WindowHandle window, const Rect* rect, bool erase);

// ---- list view ----
constexpr uint32_t kLvsIcon = 0x0000;
constexpr uint32_t kLvsReport = 0x0001;
constexpr uint32_t kLvsSingleSel = 0x0004;
constexpr uint32_t kLvsShowSelAlways = 0x0008;
constexpr uint32_t kLvsSortAscending = 0x0010;
constexpr uint32_t kLvsOwnerDrawFixed = 0x0400;
constexpr uint32_t kLvsNoColumnHeader = 0x4000;
constexpr uint32_t kLvsExCheckBoxes = 0x0004;
constexpr uint32_t kLvsExFullRowSelect = 0x0020;

constexpr uint32_t kLvmFirst = 0x1000;
constexpr uint32_t kLvmSetImageList = kLvmFirst + 3;
constexpr uint32_t kLvmGetItemCount = kLvmFirst + 4;
constexpr uint32_t kLvmDeleteItem = kLvmFirst + 8;
constexpr uint32_t kLvmDeleteAllItems = kLvmFirst + 9;
constexpr uint32_t kLvmGetNextItem = kLvmFirst + 12;
constexpr uint32_t kLvmEnsureVisible = kLvmFirst + 19;
constexpr uint32_t kLvmSetColumnWidth = kLvmFirst + 30;
constexpr uint32_t kLvmSetItemState = kLvmFirst + 43;
constexpr uint32_t kLvmGetItemState = kLvmFirst + 44;
constexpr uint32_t kLvmSetExtendedStyle = kLvmFirst + 54;  // wParam mask (0 = all), lParam style
constexpr uint32_t kLvmGetExtendedStyle = kLvmFirst + 55;
constexpr uint32_t kLvmGetSelectionMark = kLvmFirst + 66;
constexpr uint32_t kLvmSetSelectionMark = kLvmFirst + 67;
constexpr uint32_t kLvmGetItem = kLvmFirst + 75;
constexpr uint32_t kLvmSetItem = kLvmFirst + 76;
constexpr uint32_t kLvmInsertItem = kLvmFirst + 77;
constexpr uint32_t kLvmInsertColumn = kLvmFirst + 97;
constexpr uint32_t kLvmDeleteColumn = kLvmFirst + 28;
constexpr uint32_t kLvmGetItemText = kLvmFirst + 115;
constexpr uint32_t kLvmSetItemText = kLvmFirst + 116;

constexpr uint32_t kLvifText = 0x0001;
constexpr uint32_t kLvifImage = 0x0002;
constexpr uint32_t kLvifParam = 0x0004;
constexpr uint32_t kLvifState = 0x0008;
constexpr uint32_t kLvisFocused = 0x0001;
constexpr uint32_t kLvisSelected = 0x0002;
constexpr uint32_t kLvisDropHilited = 0x0008;
constexpr uint32_t kLvisStateImageMask = 0xF000;
constexpr uint32_t StateImageIndex(uint32_t index) { return index << 12; }
constexpr uint32_t kLvniAll = 0x0;
constexpr uint32_t kLvniFocused = 0x1;
constexpr uint32_t kLvniSelected = 0x2;
constexpr uint32_t kLvsilNormal = 0;
constexpr uint32_t kLvsilSmall = 1;
constexpr uint32_t kLvsilState = 2;
constexpr uint32_t kLvcfFmt = 0x1;
constexpr uint32_t kLvcfWidth = 0x2;
constexpr uint32_t kLvcfText = 0x4;
constexpr uint32_t kLvcfSubItem = 0x8;
constexpr int kLvcfmtLeft = 0;
constexpr int kLvcfmtRight = 1;
constexpr int kLvcfmtCenter = 2;

struct ListViewItem {
  uint32_t mask = 0;
  int item = 0;
  int subItem = 0;
  uint32_t state = 0;
  uint32_t stateMask = 0;
  char16_t* text = nullptr;  // set: the text; get: a buffer of textMax units
  int textMax = 0;
  int image = 0;
  intptr_t param = 0;
};
struct ListViewColumn {
  uint32_t mask = 0;
  int format = kLvcfmtLeft;
  int width = 0;
  const char16_t* text = nullptr;
  int subItem = 0;
};
// List-view notifications.
constexpr int32_t kLvnItemChanged = -101;
constexpr int32_t kLvnKeyDown = -155;
constexpr int32_t kLvnItemActivate = -114;
struct ListViewNotify {
  NotifyHeader header;
  int item;
  int subItem;
  uint32_t newState;
  uint32_t oldState;
  uint32_t changed;
  Point point;
  intptr_t param;
};
struct ListViewKeyDown {
  NotifyHeader header;
  uint16_t key;
  uint32_t flags;
};

inline int ListViewInsertColumn(WindowHandle list, int index, std::u16string_view text, int width,
                                int format = kLvcfmtLeft) {
  std::u16string t(text);
  ListViewColumn column{kLvcfText | kLvcfWidth | kLvcfFmt | kLvcfSubItem, format, width, t.c_str(), index};
  return static_cast<int>(SendMessage(list, kLvmInsertColumn, index, reinterpret_cast<intptr_t>(&column)));
}
// Inserts a row at `index` with column 0's text; the row's index or -1.
inline int ListViewInsertItem(WindowHandle list, int index, std::u16string_view text, intptr_t param = 0) {
  std::u16string t(text);
  ListViewItem item;
  item.mask = kLvifText | kLvifParam;
  item.item = index;
  item.text = t.data();
  item.param = param;
  return static_cast<int>(SendMessage(list, kLvmInsertItem, 0, reinterpret_cast<intptr_t>(&item)));
}
inline bool ListViewSetItemText(WindowHandle list, int index, int subItem, std::u16string_view text) {
  std::u16string t(text);
  ListViewItem item;
  item.subItem = subItem;
  item.text = t.data();
  return SendMessage(list, kLvmSetItemText, index, reinterpret_cast<intptr_t>(&item)) != 0;
}
std::u16string ListViewGetItemText(WindowHandle list, int index, int subItem);
inline int ListViewGetItemCount(WindowHandle list) { return static_cast<int>(SendMessage(list, kLvmGetItemCount)); }
inline bool ListViewSetItemState(WindowHandle list, int index, uint32_t state, uint32_t mask) {
  ListViewItem item;
  item.state = state;
  item.stateMask = mask;
  return SendMessage(list, kLvmSetItemState, static_cast<uintptr_t>(index), reinterpret_cast<intptr_t>(&item)) != 0;
}
inline bool ListViewGetCheckState(WindowHandle list, int index) {
  return ((SendMessage(list, kLvmGetItemState, index, kLvisStateImageMask) >> 12) - 1) == 1;
}
inline void ListViewSetCheckState(WindowHandle list, int index, bool checked) {
  ListViewSetItemState(list, index, StateImageIndex(checked ? 2 : 1), kLvisStateImageMask);
}

// ---- tree view ----
struct TreeItemTag;
using TreeItemHandle = TreeItemTag*;
inline const TreeItemHandle kTviRoot = reinterpret_cast<TreeItemHandle>(-0x10000);
inline const TreeItemHandle kTviFirst = reinterpret_cast<TreeItemHandle>(-0x0FFFF);
inline const TreeItemHandle kTviLast = reinterpret_cast<TreeItemHandle>(-0x0FFFE);
inline const TreeItemHandle kTviSort = reinterpret_cast<TreeItemHandle>(-0x0FFFD);

constexpr uint32_t kTvsHasButtons = 0x0001;
constexpr uint32_t kTvsHasLines = 0x0002;
constexpr uint32_t kTvsLinesAtRoot = 0x0004;
constexpr uint32_t kTvsShowSelAlways = 0x0020;
constexpr uint32_t kTvsCheckBoxes = 0x0100;

constexpr uint32_t kTvmFirst = 0x1100;
constexpr uint32_t kTvmDeleteItem = kTvmFirst + 1;
constexpr uint32_t kTvmExpand = kTvmFirst + 2;
constexpr uint32_t kTvmGetCount = kTvmFirst + 5;
constexpr uint32_t kTvmSetImageList = kTvmFirst + 9;
constexpr uint32_t kTvmGetNextItem = kTvmFirst + 10;
constexpr uint32_t kTvmSelectItem = kTvmFirst + 11;
constexpr uint32_t kTvmInsertItem = kTvmFirst + 50;
constexpr uint32_t kTvmGetItem = kTvmFirst + 62;
constexpr uint32_t kTvmSetItem = kTvmFirst + 63;

constexpr uint32_t kTvifText = 0x0001;
constexpr uint32_t kTvifImage = 0x0002;
constexpr uint32_t kTvifParam = 0x0004;
constexpr uint32_t kTvifState = 0x0008;
constexpr uint32_t kTvifHandle = 0x0010;
constexpr uint32_t kTvifSelectedImage = 0x0020;
constexpr uint32_t kTvifChildren = 0x0040;
constexpr uint32_t kTvisSelected = 0x0002;
constexpr uint32_t kTvisExpanded = 0x0020;
constexpr uint32_t kTvisStateImageMask = 0xF000;
constexpr uint32_t kTveCollapse = 0x1;
constexpr uint32_t kTveExpand = 0x2;
constexpr uint32_t kTveToggle = 0x3;
constexpr uint32_t kTveCollapseReset = 0x8000;
constexpr uint32_t kTvgnRoot = 0x0;
constexpr uint32_t kTvgnNext = 0x1;
constexpr uint32_t kTvgnPrevious = 0x2;
constexpr uint32_t kTvgnParent = 0x3;
constexpr uint32_t kTvgnChild = 0x4;
constexpr uint32_t kTvgnCaret = 0x9;
constexpr uint32_t kTvsilNormal = 0;
constexpr uint32_t kTvsilState = 2;
// The tree's hit test: which item and which part of it lie at a point of the client area.
// Rows are kTreeRowHeight high; each level indents by kTreeIndent, then come the button,
// the state picture (the check box), the item picture and the label.
constexpr uint32_t kTvmHitTest = kTvmFirst + 17;
constexpr int kTreeRowHeight = 16;
constexpr int kTreeIndent = 12;
constexpr uint32_t kTvhtNowhere = 0x0001;
constexpr uint32_t kTvhtOnItemIcon = 0x0002;
constexpr uint32_t kTvhtOnItemLabel = 0x0004;
constexpr uint32_t kTvhtOnItemIndent = 0x0008;
constexpr uint32_t kTvhtOnItemButton = 0x0010;
constexpr uint32_t kTvhtOnItemStateIcon = 0x0040;
struct TreeViewHitTestInfo {
  Point point;
  uint32_t flags = 0;
  TreeItemHandle item = nullptr;
};

struct TreeViewItem {
  uint32_t mask = 0;
  TreeItemHandle item = nullptr;
  uint32_t state = 0;
  uint32_t stateMask = 0;
  char16_t* text = nullptr;
  int textMax = 0;
  int image = 0;
  int selectedImage = 0;
  int children = 0;  // 1: the item shows that it has children
  intptr_t param = 0;
};
struct TreeViewInsert {
  TreeItemHandle parent = nullptr;  // null or kTviRoot: a root item
  TreeItemHandle insertAfter = nullptr;  // kTviFirst, kTviLast, kTviSort or a sibling
  TreeViewItem item;
};
// Tree notifications: the lParam points to TreeViewNotify.
constexpr int32_t kTvnSelChanged = -451;
constexpr int32_t kTvnItemExpanding = -454;  // returning true prevents the change
constexpr int32_t kTvnItemExpanded = -455;
constexpr int32_t kTvnKeyDown = -462;
struct TreeViewNotify {
  NotifyHeader header;
  uint32_t action;  // kTveExpand or kTveCollapse for the expand notifications
  TreeViewItem oldItem;
  TreeViewItem newItem;
  Point point;
};

inline TreeItemHandle TreeViewGetNextItem(WindowHandle tree, TreeItemHandle item, uint32_t relation) {
  return reinterpret_cast<TreeItemHandle>(
      SendMessage(tree, kTvmGetNextItem, relation, reinterpret_cast<intptr_t>(item)));
}
// The item at `info->point` (null when none) and the part hit in `info->flags`.
inline TreeItemHandle TreeViewHitTest(WindowHandle tree, TreeViewHitTestInfo* info) {
  return reinterpret_cast<TreeItemHandle>(SendMessage(tree, kTvmHitTest, 0, reinterpret_cast<intptr_t>(info)));
}
constexpr int kMaxTreeText = 260;
std::u16string TreeViewGetItemText(WindowHandle tree, TreeItemHandle item);
inline uint32_t TreeViewGetStateImage(WindowHandle tree, TreeItemHandle item) {
  TreeViewItem it;
  it.mask = kTvifHandle | kTvifState;
  it.item = item;
  it.stateMask = kTvisStateImageMask;
  if (SendMessage(tree, kTvmGetItem, 0, reinterpret_cast<intptr_t>(&it)) == 0) return 0;
  return (it.state & kTvisStateImageMask) >> 12;
}

}  // namespace handset

#pragma GCC visibility pop
