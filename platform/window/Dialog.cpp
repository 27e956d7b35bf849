// Dialogs built from templates, the modal dialog loop, dialog focus keys, and the
// shell's full-screen dialog initialisation.
#include "handset/Dialog.h"

#include "WindowSystem.h"
#include "handset/Device.h"
#include "handset/Errors.h"
#include "handset/Text.h"

namespace handset {
namespace windows {

namespace {

// Builds dialogs as popup windows from templates, routes their messages and runs the modal loop.
// Creation keeps a fixed order: the window, its controls, kWmInitDialog, then showing it. A
// message goes to the dialog's own procedure first and, if that returns zero, to DefDialogProc,
// which restores the focus and turns a close into a cancel command. The functions work together
// through the window object, where EndDialog leaves the end flag and result that the modal loop
// picks up.
constexpr std::u16string_view kDialogClass = u"Dialog";

// A stop for the focus must be alive, visible and enabled. Labels, spinners, progress bars and
// group boxes are passed over because they take no input of their own here.
bool TakesFocus(const std::shared_ptr<WindowObject>& o) {
  if (!o || o->destroying || !(o->style & kWsVisible) || (o->style & kWsDisabled)) return false;
  std::u16string name = o->className;
  if (EqualsNoCase(name, kStaticClass)) return false;
  if (EqualsNoCase(name, kUpDownClass)) return false;
  if (EqualsNoCase(name, kProgressClass)) return false;
  if (EqualsNoCase(name, kButtonClass) && (o->style & 0xF) == kBsGroupBox) return false;
  return true;
}

intptr_t DialogWindowProc(WindowHandle dialog, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  auto object = Object(dialog);
  if (!object) return 0;
  // No control exists yet at this point; the procedure does its setup on kWmInitDialog instead.
  if (message == kWmCreate) return 0;
  DialogProcedure procedure = object->dialogProcedure;
  intptr_t handled = procedure ? procedure(dialog, message, wParam, lParam) : 0;
  // Returned even when zero, because here the value answers whether the default focus is wanted
  // and does not mean "not handled".
  if (message == kWmInitDialog) return handled;
  if (handled) {
    // For a notification the return value only says that it was handled; the actual answer is read
    // from the dialog's kDwlMsgResult slot.
    if (message == kWmNotify) return GetWindowLong(dialog, kDwlMsgResult);
    return handled;
  }
  return DefDialogProc(dialog, message, wParam, lParam);
}

}  // namespace

void RegisterDialogClass() {
  WindowClass c;
  c.procedure = DialogWindowProc;
  c.className = kDialogClass;
  RegisterClass(c);
}

WindowHandle FirstTabStop(WindowHandle dialog) {
  for (WindowHandle child : ChildWindows(dialog)) {
    if (TakesFocus(Object(child))) return child;
  }
  return nullptr;
}

bool MoveDialogFocus(WindowHandle dialog, bool forward) {
  std::vector<WindowHandle> stops;
  for (WindowHandle child : ChildWindows(dialog)) {
    if (TakesFocus(Object(child))) stops.push_back(child);
  }
  if (stops.empty()) return false;
  WindowHandle focus = GetFocus();
  // The size stands for "focus is on none of the stops"; forward then starts at the first and
  // backward at the last.
  size_t at = stops.size();
  for (size_t i = 0; i < stops.size(); ++i) {
    if (stops[i] == focus) at = i;
  }
  // Wraps at both ends. With three stops, forward from 2 gives 3 % 3 = 0 and backward from 0 gives
  // (0 + 3 - 1) % 3 = 2; adding the size first keeps the unsigned index from dropping below zero.
  size_t next;
  if (at == stops.size()) next = forward ? 0 : stops.size() - 1;
  else next = forward ? (at + 1) % stops.size() : (at + stops.size() - 1) % stops.size();
  SetFocus(stops[next]);
  return true;
}

}  // namespace windows

using namespace windows;

Rect WorkArea() {
  ScreenSize screen = GetScreenSize();
  return Rect{0, kTitleBarHeight, screen.width, screen.height - kSoftKeyBarHeight};
}

bool IsDialog(WindowHandle window) {
  auto o = Object(window);
  return o && o->isDialog;
}

WindowHandle CreateDialogIndirect(ModuleHandle instance, const DialogTemplate& dialogTemplate, WindowHandle owner,
                                  DialogProcedure procedure, intptr_t param) {
  CreateArgs args;
  args.className = kDialogClass;
  args.text = dialogTemplate.title;
  // The visible bit is held back until the controls exist and the procedure has set them up. The
  // child bit goes because a dialog is a popup even when it has an owner.
  args.style = (dialogTemplate.style & ~(kWsVisible | kWsChild)) | kWsPopup;
  // Position and size are taken together, and only if both extents are positive; otherwise the
  // defaults of CreateArgs stand.
  if (dialogTemplate.width > 0 && dialogTemplate.height > 0) {
    args.x = dialogTemplate.x;
    args.y = dialogTemplate.y;
    args.width = dialogTemplate.width;
    args.height = dialogTemplate.height;
  }
  args.parent = owner;
  args.instance = instance;
  WindowHandle dialog = CreateWindowWith(args, [&](WindowObject& o) {
    o.isDialog = true;
    o.dialogProcedure = procedure;
    o.screenKind = ScreenKind::kDialog;
  });
  if (dialog == nullptr) return nullptr;
  for (const DialogItemTemplate& item : dialogTemplate.items) {
    WindowHandle control = CreateWindow(item.className, item.text, item.style | kWsChild, item.x, item.y, item.width,
                                        item.height, dialog, item.id, instance, nullptr, item.exStyle);
    // One control that cannot be created undoes the whole dialog. The error is set after the
    // destruction, so nothing done there can replace it.
    if (control == nullptr) {
      DestroyWindow(dialog);
      SetLastError(kErrorInvalidParameter);
      return nullptr;
    }
  }
  WindowHandle first = FirstTabStop(dialog);
  intptr_t setFocus = SendMessage(dialog, kWmInitDialog, reinterpret_cast<uintptr_t>(first), param);
  // Looked up again because the procedure may have destroyed the dialog while handling the
  // message.
  auto object = Object(dialog);
  if (!object) return nullptr;
  // A nonzero answer accepts the default control, which is only remembered here; DefDialogProc
  // gives it the focus on activation. A control already remembered is kept.
  if (setFocus && first && IsWindow(first)) {
    std::lock_guard lock(WindowTable::Get().Lock());
    if (object->lastFocus == nullptr) object->lastFocus = first;
  }
  // A procedure that ended the dialog during its setup keeps it from being shown at all.
  if ((dialogTemplate.style & kWsVisible) && !object->dialogEnded) ShowWindow(dialog, kSwShow);
  return dialog;
}

WindowHandle CreateDialog(ModuleHandle instance, int templateId, WindowHandle owner, DialogProcedure procedure,
                          intptr_t param) {
  const DialogTemplate* t = FindDialogTemplate(instance, templateId);
  if (t == nullptr) {
    SetLastError(kErrorInvalidParameter);
    return nullptr;
  }
  return CreateDialogIndirect(instance, *t, owner, procedure, param);
}

intptr_t DialogBoxIndirect(ModuleHandle instance, const DialogTemplate& dialogTemplate, WindowHandle owner,
                           DialogProcedure procedure, intptr_t param) {
  // Works on a copy without the visible bit, so the dialog appears only after it is marked modal
  // and its owner is disabled.
  DialogTemplate hidden = dialogTemplate;
  hidden.style &= ~kWsVisible;
  WindowHandle ownerTop = owner ? TopLevelOf(owner) : nullptr;
  WindowHandle dialog = CreateDialogIndirect(instance, hidden, owner, procedure, param);
  if (dialog == nullptr) return -1;
  // This reference keeps the object alive, so the result can be read even if the window is
  // destroyed during the loop.
  auto object = Object(dialog);
  object->modal = true;
  // Remembered so that an owner that was already disabled, for example by another modal dialog, is
  // not enabled at the end.
  bool ownerWasEnabled = ownerTop && IsWindowEnabled(ownerTop);
  if (ownerWasEnabled) EnableWindow(ownerTop, false);
  if (!object->dialogEnded) ShowWindow(dialog, kSwShow);
  RunModalLoop([&] { return object->dialogEnded || !IsWindow(dialog); }, dialog);
  intptr_t result = object->dialogResult;
  // Must come before the dialog is destroyed, so that the owner can already take the activation
  // when the dialog goes.
  if (ownerWasEnabled && IsWindow(ownerTop)) EnableWindow(ownerTop, true);
  if (IsWindow(dialog)) DestroyWindow(dialog);
  // The owner is active again once its dialog is gone, as on the handset.
  if (ownerTop && IsWindow(ownerTop) && IsWindowVisible(ownerTop)) SetActiveWindow(ownerTop);
  return result;
}

intptr_t DialogBox(ModuleHandle instance, int templateId, WindowHandle owner, DialogProcedure procedure,
                   intptr_t param) {
  const DialogTemplate* t = FindDialogTemplate(instance, templateId);
  if (t == nullptr) {
    SetLastError(kErrorInvalidParameter);
    return -1;
  }
  return DialogBoxIndirect(instance, *t, owner, procedure, param);
}

// Records the result without destroying anything. A modal dialog is destroyed once its loop
// returns; any other is hidden and stays in existence until its owner destroys it.
bool EndDialog(WindowHandle dialog, intptr_t result) {
  auto object = Object(dialog);
  if (!object || !object->isDialog) {
    SetLastError(kErrorInvalidHandle);
    return false;
  }
  {
    std::lock_guard lock(WindowTable::Get().Lock());
    object->dialogEnded = true;
    object->dialogResult = result;
  }
  // A modal dialog is destroyed by its loop right after; hiding it first would hand the
  // activation to some other window while its owner is still disabled.
  if (!object->modal) ShowWindow(dialog, kSwHide);
  // Wakes the modal loop so that it sees the end at once.
  PostMessage(dialog, kWmNull, 0, 0);
  return true;
}

bool IsDialogMessage(WindowHandle dialog, const Message& message) {
  if (message.message != kWmKeyDown || message.window == nullptr) return false;
  if (TopLevelOf(message.window) != dialog) return false;
  uint32_t key = static_cast<uint32_t>(message.wParam);
  if (key != kVkUp && key != kVkDown) return false;
  // A control that uses the arrows itself, such as one with its own cursor, says so in its answer
  // and keeps the key.
  if (SendMessage(message.window, kWmGetDlgCode, key, 0) & kDlgcWantArrows) return false;
  // True means that the focus moved and the message is used up. With no stop to move to, the key
  // is left to normal dispatch.
  return MoveDialogFocus(dialog, key == kVkDown);
}

intptr_t DefDialogProc(WindowHandle dialog, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  switch (message) {
    case kWmActivate:
      if (LowWord(wParam) != kWaInactive) {
        auto object = Object(dialog);
        WindowHandle restore = object ? object->lastFocus : nullptr;
        if (!restore || !IsWindow(restore)) restore = FirstTabStop(dialog);
        // A dialog of labels only has the focus itself.
        SetFocus(restore ? restore : dialog);
      }
      return 0;
    case kWmClose:
      // Posted as a command, so the dialog's procedure decides whether to end; closing alone does
      // not destroy the dialog.
      PostMessage(dialog, kWmCommand, kIdCancel, 0);
      return 0;
  }
  return DefWindowProc(dialog, message, wParam, lParam);
}

bool InitDialog(const InitDialogInfo& info) {
  auto object = Object(info.dialog);
  if (!object || !(info.mask & kShidimFlags)) {
    SetLastError(kErrorInvalidParameter);
    return false;
  }
  if (info.flags & (kShidifSizeDlg | kShidifSizeDlgFullScreen | kShidifFullScreenNoMenuBar)) {
    Rect area = WorkArea();
    // The work area ends above the soft key bar, so adding the bar's height brings the bottom to
    // the screen's edge.
    if (info.flags & kShidifFullScreenNoMenuBar) area.bottom += kSoftKeyBarHeight;
    MoveWindow(info.dialog, area.left, area.top, area.Width(), area.Height());
  }
  {
    std::lock_guard lock(WindowTable::Get().Lock());
    // Set from this call's flags alone, so a later call without the flag takes the button away
    // again.
    object->doneButton = (info.flags & kShidifDoneButton) != 0;
  }
  WindowTable::Get().Touch();
  return true;
}

bool HasDoneButton(WindowHandle dialog) {
  auto o = Object(dialog);
  return o && o->doneButton;
}

}  // namespace handset
