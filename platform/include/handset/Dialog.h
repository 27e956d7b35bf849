// Dialogs from dialog templates (modal and modeless), the shell's full-screen dialog
// initialisation, and message boxes.
#pragma once
#include <cstdint>
#include <string_view>

#include "handset/Resources.h"
#include "handset/Window.h"

#pragma GCC visibility push(default)

namespace handset {

// A dialog procedure returns nonzero when it handled the message. For kWmInitDialog,
// nonzero means "set the focus to the first control that takes it".
using DialogProcedure = intptr_t (*)(WindowHandle dialog, uint32_t message, uintptr_t wParam, intptr_t lParam);

constexpr uint32_t kDsModalFrame = 0x80;
constexpr uint32_t kDsCenter = 0x0800;

// Creates a modeless dialog from the template (found through `instance`), sends
// kWmInitDialog with `param`; null when the template is unknown or creation fails.
WindowHandle CreateDialog(ModuleHandle instance, int templateId, WindowHandle owner,
                          DialogProcedure procedure, intptr_t param = 0);
WindowHandle CreateDialogIndirect(ModuleHandle instance, const DialogTemplate& dialogTemplate,
                                  WindowHandle owner, DialogProcedure procedure, intptr_t param = 0);
// Runs a modal dialog: the owner is disabled while it runs, messages are dispatched
// until EndDialog, and the dialog is destroyed before the result is returned. -1 when
// the dialog could not be created.
intptr_t DialogBox(ModuleHandle instance, int templateId, WindowHandle owner,
                   DialogProcedure procedure, intptr_t param = 0);
intptr_t DialogBoxIndirect(ModuleHandle instance, const DialogTemplate& dialogTemplate,
                           WindowHandle owner, DialogProcedure procedure, intptr_t param = 0);
// Ends a modal dialog with `result` (its loop ends once the current message is handled).
// On a modeless dialog it only hides it. False for a window that is not a dialog.
bool EndDialog(WindowHandle dialog, intptr_t result);
// Handles the dialog keys (up and down between controls, the action key) for a modeless
// dialog; true when the message was consumed.
bool IsDialogMessage(WindowHandle dialog, const Message& message);
intptr_t DefDialogProc(WindowHandle dialog, uint32_t message, uintptr_t wParam, intptr_t lParam);
bool IsDialog(WindowHandle window);

// The shell's dialog initialisation.
constexpr uint32_t kShidimFlags = 0x0001;
constexpr uint32_t kShidifDoneButton = 0x0001;
constexpr uint32_t kShidifSipDown = 0x0008;
constexpr uint32_t kShidifSizeDlg = 0x0002;
constexpr uint32_t kShidifSizeDlgFullScreen = 0x0004;
constexpr uint32_t kShidifFullScreenNoMenuBar = 0x0010;
struct InitDialogInfo {
  uint32_t mask = kShidimFlags;
  WindowHandle dialog = nullptr;
  uint32_t flags = 0;
};
// Sizes the dialog to the screen's work area (the screen without the title bar and the
// soft-key bar) and, with kShidifDoneButton, gives its title bar the Done button, which
// sends kWmCommand kIdOk. False when the record or the window is not valid.
bool InitDialog(const InitDialogInfo& info);
// Whether the dialog's title bar shows the Done button.
bool HasDoneButton(WindowHandle dialog);
// The work area: the screen below the title bar and above the soft-key bar.
Rect WorkArea();
constexpr int kTitleBarHeight = 24;
constexpr int kSoftKeyBarHeight = 26;

// Message boxes.
constexpr uint32_t kMbOk = 0x0;
constexpr uint32_t kMbOkCancel = 0x1;
constexpr uint32_t kMbYesNoCancel = 0x3;
constexpr uint32_t kMbYesNo = 0x4;
constexpr uint32_t kMbRetryCancel = 0x5;
constexpr uint32_t kMbTypeMask = 0xF;
constexpr uint32_t kMbIconHand = 0x10;
constexpr uint32_t kMbIconStop = 0x10;
constexpr uint32_t kMbIconError = 0x10;
constexpr uint32_t kMbIconQuestion = 0x20;
constexpr uint32_t kMbIconExclamation = 0x30;
constexpr uint32_t kMbIconWarning = 0x30;
constexpr uint32_t kMbIconAsterisk = 0x40;
constexpr uint32_t kMbIconInformation = 0x40;
constexpr uint32_t kMbIconMask = 0xF0;
constexpr uint32_t kMbDefButton1 = 0x000;
constexpr uint32_t kMbDefButton2 = 0x100;
constexpr uint32_t kMbApplModal = 0x0000;
constexpr uint32_t kMbSetForeground = 0x10000;
constexpr uint32_t kMbTopmost = 0x40000;
// Shows a message box on top of the screen and waits for the answer: kIdOk, kIdCancel,
// kIdYes, kIdNo, ...; 0 when it cannot be shown. Its buttons are its soft keys (the
// action key answers the default button, Back the cancelling one).
int MessageBox(WindowHandle owner, std::u16string_view text, std::u16string_view caption, uint32_t type);

}  // namespace handset

#pragma GCC visibility pop
