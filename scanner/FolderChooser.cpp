// The folder chooser: the tree control mirrors the chooser's model, which holds the marks
// and which scans read.
#include "FolderChooser.h"

#include "CFolderTree.h"
#include "CKivCEApp.h"
#include "HandsetKind.h"
#include "ScannerCommands.h"
#include "ScannerUi.h"
#include "handset/Controls.h"
#include "handset/Dialog.h"

namespace {

// Lets the user mark folders and files in a tree window. The marks live in the CFolderTree held by
// the application object; the control only displays them, and each of its items carries the id of
// its node. User actions change the model first, and the affected items are then redrawn from it.
// Closing the chooser only hides it, so the marks stay for the next scan and the next showing.
constexpr const char16_t* kChooserClass = u"SelDirWnd";
constexpr uint32_t kGreen = 0x00FF00;  // the image lists' transparent colour

// Needs a model to exist: window creation makes it before the tree, and the notification branch
// tests for it before coming here.
CFolderTree& Model() { return *CKivCEApp::Get().chooserModel; }

// Reads back the node id that InsertItem stored in the item's param. The result is 0 when the
// control cannot supply the item.
CFolderTree::NodeId NodeOf(handset::WindowHandle tree, handset::TreeItemHandle item) {
  handset::TreeViewItem it;
  it.mask = handset::kTvifHandle | handset::kTvifParam;
  it.item = item;
  if (handset::SendMessage(tree, handset::kTvmGetItem, 0, reinterpret_cast<intptr_t>(&it)) == 0) return 0;
  return static_cast<CFolderTree::NodeId>(it.param);
}

// Gives the item the state picture, picture and children indicator of its node.
void Refresh(handset::WindowHandle tree, handset::TreeItemHandle item, CFolderTree::NodeId node) {
  CFolderTree::NodeInfo info = Model().Info(node);
  handset::TreeViewItem it;
  it.mask = handset::kTvifHandle | handset::kTvifState | handset::kTvifImage | handset::kTvifSelectedImage |
            handset::kTvifChildren;
  it.item = item;
  it.state = handset::StateImageIndex(static_cast<uint32_t>(info.state));
  // The mask limits the change to the state picture, so the item's selected and expanded flags
  // stay as they are.
  it.stateMask = handset::kTvisStateImageMask;
  it.image = info.picture;
  it.selectedImage = info.picture;
  it.children = info.hasChildren ? 1 : 0;
  handset::SendMessage(tree, handset::kTvmSetItem, 0, reinterpret_cast<intptr_t>(&it));
}

// Adds one item without its descendants; those are inserted when the item is expanded. A null
// parent puts it at the top level. Returns the new item's handle as the control reports it.
handset::TreeItemHandle InsertItem(handset::WindowHandle tree, handset::TreeItemHandle parent,
                                   CFolderTree::NodeId node) {
  CFolderTree::NodeInfo info = Model().Info(node);
  handset::TreeViewInsert insert;
  insert.parent = parent ? parent : handset::kTviRoot;
  insert.insertAfter = handset::kTviLast;  // the model keeps siblings in order
  insert.item.mask = handset::kTvifText | handset::kTvifState | handset::kTvifImage | handset::kTvifSelectedImage |
                     handset::kTvifChildren | handset::kTvifParam;
  insert.item.text = info.text.data();
  insert.item.state = handset::StateImageIndex(static_cast<uint32_t>(info.state));
  insert.item.stateMask = handset::kTvisStateImageMask;
  insert.item.image = info.picture;
  insert.item.selectedImage = info.picture;
  insert.item.children = info.hasChildren ? 1 : 0;
  insert.item.param = static_cast<intptr_t>(node);
  return reinterpret_cast<handset::TreeItemHandle>(
      handset::SendMessage(tree, handset::kTvmInsertItem, 0, reinterpret_cast<intptr_t>(&insert)));
}

// Makes the item's children those of its node.
void SyncChildren(handset::WindowHandle tree, handset::TreeItemHandle item, CFolderTree::NodeId node) {
  // Asks for the first child again on each round, because the deleted handle can no longer be used
  // to find the next one. A failed deletion ends the loop, which would otherwise meet the same
  // child for ever.
  while (handset::TreeItemHandle child = handset::TreeViewGetNextItem(tree, item, handset::kTvgnChild)) {
    if (handset::SendMessage(tree, handset::kTvmDeleteItem, 0, reinterpret_cast<intptr_t>(child)) == 0) break;
  }
  for (CFolderTree::NodeId child : Model().ChildNodes(node)) InsertItem(tree, item, child);
  Refresh(tree, item, node);
}

// Refreshes the item and every item below it from the model.
void RefreshAll(handset::WindowHandle tree, handset::TreeItemHandle item) {
  // Walks along the siblings and recurses only into children, so the call depth follows the depth
  // of folders and not the number of files. A null item ends it at once, which makes an empty
  // folder harmless.
  for (; item; item = handset::TreeViewGetNextItem(tree, item, handset::kTvgnNext)) {
    Refresh(tree, item, NodeOf(tree, item));
    RefreshAll(tree, handset::TreeViewGetNextItem(tree, item, handset::kTvgnChild));
  }
}

void ToggleItem(handset::WindowHandle tree, handset::TreeItemHandle item) {
  if (!item) return;
  Model().Toggle(NodeOf(tree, item));
  // Starts again at the root because one mark can change others: the items below follow their
  // folder, and folders above may become partly marked.
  RefreshAll(tree, handset::TreeViewGetNextItem(tree, nullptr, handset::kTvgnRoot));
}

handset::WindowHandle CreateTree(handset::WindowHandle window) {
  CKivCEApp& app = CKivCEApp::Get();
  handset::Rect client;
  handset::GetClientRect(window, &client);
  // Leaves 27 pixels free below the tree except on a Smartphone: a client height of 320 gives 293.
  // In a window lower than 27 pixels the result is negative, and the creation call below uses 0
  // instead.
  int height = client.Height() - (app.platformType == kPlatformSmartphone ? 0 : 27);
  handset::WindowHandle tree = handset::CreateWindow(
      handset::kTreeViewClass, u"Tree View",
      handset::kWsChild | handset::kWsVisible | handset::kTvsHasButtons | handset::kTvsHasLines |
          handset::kTvsLinesAtRoot | handset::kTvsCheckBoxes,
      0, 0, client.Width(), height > 0 ? height : 0, window, ctl::kTree, app.instance);
  if (!tree) {
    const std::u16string caption = app.Text(u"IDS_TREEFAIL_CAPTION");
    handset::MessageBox(window, app.Text(u"IDS_TREEFAIL"), caption, handset::kMbOk);
    return nullptr;
  }
  handset::ImageListHandle normal = handset::ImageListLoadBitmap(app.instance, res::kTreeImages, 16, 0, kGreen);
  handset::ImageListHandle states = handset::ImageListLoadBitmap(app.instance, res::kStateImages, 13, 0, kGreen);
  // The picture strip is cut every 16 pixels, so its width of 80 gives 5 pictures; fewer than 3
  // count as a failure. Everything made so far is then released, and the caller gets null, just as
  // when the tree itself could not be created.
  if (!normal || !states || handset::ImageListGetCount(normal) < 3) {
    if (normal) handset::ImageListDestroy(normal);
    if (states) handset::ImageListDestroy(states);
    handset::DestroyWindow(tree);
    return nullptr;
  }
  handset::SendMessage(tree, handset::kTvmSetImageList, handset::kTvsilNormal, reinterpret_cast<intptr_t>(normal));
  handset::SendMessage(tree, handset::kTvmSetImageList, handset::kTvsilState, reinterpret_cast<intptr_t>(states));
  return tree;
}

// Handles the chooser's messages on the user-interface thread. Its state is kept in the
// application object, so it serves one chooser window at a time.
intptr_t ChooserProc(handset::WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  CKivCEApp& app = CKivCEApp::Get();
  switch (message) {
    case handset::kWmCreate: {
      app.chooserWindow = window;
      int bar = app.platformType == kPlatformPocketPc ? res::kOkBar : res::kChooserBar;
      // A missing bar is reported but does not stop the creation; the tree is still built.
      if (CreateScannerBar(window, bar) == nullptr) {
        const std::u16string caption = app.Text(u"IDS_BARFAIL_CAPTION");
        handset::MessageBox(window, app.Text(u"IDS_BARFAIL"), caption, handset::kMbOk);
      }
      // Made before the tree, since inserting the root already reads it. A newly created window
      // thus starts with a new model and none of the earlier marks.
      app.chooserModel = std::make_unique<CFolderTree>();
      // Must be stored before the root is expanded: the expansion sends a notification back to
      // this procedure, which ignores any sender other than chooserTree and would leave the root
      // without children.
      app.chooserTree = CreateTree(window);
      if (app.chooserTree) {
        handset::TreeItemHandle root = InsertItem(app.chooserTree, nullptr, Model().RootNode());
        handset::SendMessage(app.chooserTree, handset::kTvmExpand, handset::kTveExpand, reinterpret_cast<intptr_t>(root));
        // The root starts selected, so the select key has an item to act on at once.
        handset::SendMessage(app.chooserTree, handset::kTvmSelectItem, handset::kTvgnCaret, reinterpret_cast<intptr_t>(root));
      }
      return 0;
    }
    case handset::kWmNotify: {
      auto* header = reinterpret_cast<const handset::NotifyHeader*>(lParam);
      if (!header || header->from != app.chooserTree || !app.chooserModel) return 0;
      handset::WindowHandle tree = app.chooserTree;
      if (header->code == handset::kTvnItemExpanding) {
        auto* note = reinterpret_cast<const handset::TreeViewNotify*>(lParam);
        CFolderTree::NodeId node = static_cast<CFolderTree::NodeId>(note->newItem.param);
        // A notification without a node id is completed by asking the control for the item's
        // param.
        if (node == 0) node = NodeOf(tree, note->newItem.item);
        if (note->action == handset::kTveExpand) {
          // Read before Expand, which may alter the node. A partly marked folder keeps its present
          // items and only has them refreshed; for any other state they are deleted and inserted
          // anew from the model.
          bool partial = Model().Info(node).state == CFolderTree::kStatePartial;
          Model().Expand(node);
          if (!partial) SyncChildren(tree, note->newItem.item, node);
          RefreshAll(tree, handset::TreeViewGetNextItem(tree, note->newItem.item, handset::kTvgnChild));
        }
        return 0;
      }
      if (header->code == handset::kTvnItemExpanded) {
        auto* note = reinterpret_cast<const handset::TreeViewNotify*>(lParam);
        // Collapsing is handled after the control has finished it, so items are not deleted while
        // the control is still folding them. What remains below the item is whatever the model
        // lists after Collapse.
        if (note->action == handset::kTveCollapse) {
          CFolderTree::NodeId node = NodeOf(tree, note->newItem.item);
          Model().Collapse(node);
          SyncChildren(tree, note->newItem.item, node);
        }
        return 0;
      }
      if (header->code == handset::kNmClick) {
        // A tap on an item's check box toggles the item; a tap on its text only selects
        // it. The marks are the model's, whatever the control changed by itself. (A
        // Smartphone has no touch screen of its own, but its screen can be tapped too.)
        handset::TreeViewHitTestInfo hit;
        // The click notification carries no position, so it is taken from the last message. That
        // is in screen coordinates, while the hit test expects those of the tree.
        hit.point = handset::GetMessagePos();
        handset::ScreenToClient(tree, &hit.point);
        handset::TreeItemHandle item = handset::TreeViewHitTest(tree, &hit);
        if (item && (hit.flags & handset::kTvhtOnItemStateIcon)) ToggleItem(tree, item);
        else RefreshAll(tree, handset::TreeViewGetNextItem(tree, nullptr, handset::kTvgnRoot));
      }
      return 0;
    }
    case handset::kWmCommand:
      switch (handset::LowWord(wParam)) {
        case cmd::kSelect:
          if (app.chooserTree) {
            // The caret item is the selected one, so the select key toggles the same item that is
            // highlighted. With no selection the handle is null and ToggleItem does nothing.
            ToggleItem(app.chooserTree, handset::TreeViewGetNextItem(app.chooserTree, nullptr, handset::kTvgnCaret));
          }
          return 0;
        case cmd::kDone:
        case cmd::kOk:
        case handset::kIdOk:
          // Hiding instead of destroying keeps the window, its expanded folders and the model for
          // the next call of ShowOrHideFolderChooser.
          handset::ShowWindow(window, handset::kSwHide);
          app.chooserVisible = false;
          return 0;
      }
      return 0;
    case handset::kWmActivate:
      app.chooserVisible = handset::LowWord(wParam) != handset::kWaInactive;
      return 0;
    case handset::kWmDestroy:
      // Clears the handles only if they belong to this window. The model is not freed here; it
      // lasts until Reset or until another chooser is created.
      if (app.chooserWindow == window) {
        app.chooserWindow = nullptr;
        app.chooserTree = nullptr;
        app.chooserVisible = false;
      }
      return 0;
  }
  return handset::DefWindowProc(window, message, wParam, lParam);
}

}  // namespace

// Call after Initialise, which sets the instance used here, and before the first
// ShowOrHideFolderChooser, which creates a window of this class.
bool RegisterFolderChooserClass() {
  CKivCEApp& app = CKivCEApp::Get();
  handset::WindowClass c;
  c.style = handset::kCsHRedraw | handset::kCsVRedraw;
  c.procedure = ChooserProc;
  c.instance = app.instance;
  c.className = kChooserClass;
  return handset::RegisterClass(c);
}

void ShowOrHideFolderChooser() {
  CKivCEApp& app = CKivCEApp::Get();
  // A stored handle whose window no longer exists counts as none, and a new chooser is made.
  // ChooserProc stores the new handle during creation, so the tree can be focused right
  // afterwards.
  if (!app.chooserWindow || !handset::IsWindow(app.chooserWindow)) {
    handset::WindowHandle window = handset::CreateWindow(
        kChooserClass, app.Text(u"40097"), handset::kWsVisible, handset::kUseDefault,
        handset::kUseDefault, handset::kUseDefault, handset::kUseDefault, nullptr, 0, app.instance);
    if (!window) return;
    handset::ShowWindow(window, handset::kSwShow);
    if (app.chooserTree) handset::SetFocus(app.chooserTree);
    return;
  }
  // The flag follows activation: a chooser behind another window is brought back, not hidden.
  if (!app.chooserVisible || !handset::IsWindowVisible(app.chooserWindow)) {
    handset::ShowWindow(app.chooserWindow, handset::kSwShow);
    handset::SetForegroundWindow(app.chooserWindow);
    if (app.chooserTree) handset::SetFocus(app.chooserTree);
  } else {
    handset::ShowWindow(app.chooserWindow, handset::kSwHide);
    app.chooserVisible = false;
  }
}
