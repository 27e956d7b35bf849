// The folder chooser's tree: lazy reading, the toggling rule, collapse rules, full paths.
#include <gtest/gtest.h>

#include "CFolderTree.h"
#include "ScannerTestSupport.h"
#include "handset/FileStore.h"
#include "handset/internal/HostPaths.h"

namespace {

using scannertest::Bytes;
using scannertest::DeviceTest;
namespace fs = std::filesystem;
using Tree = CFolderTree;

// Runs the folder tree against a small store of real files, so that each test can compare nodes
// with what is on disk. SetUp empties the store, plants the entries and expands the root last,
// leaving only the first level read; a test that needs deeper nodes must expand their folders
// first. Child finds nodes by their text, and State reads the mark that toggling changes. Tests
// may alter the disk between calls to see when the tree reads a folder again.
class FolderTreeTest : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    // Only the test's own entries: the new device's "\Windows" and other folders go.
    for (const auto& entry : fs::directory_iterator(Store())) fs::remove_all(entry.path());
    Plant("Docs/a.txt", Bytes("a"));
    Plant("Docs/Inner/b.TXT", Bytes("b"));
    Plant("Docs/Setup.EXE", Bytes("c"));
    Plant("apps/game.exe", Bytes("d"));
    Plant("z.bin", Bytes("e"));
    fs::create_directories(Store() / "Empty");
    tree_.Expand(tree_.RootNode());
  }
  Tree::NodeId Child(Tree::NodeId parent, const std::u16string& text) {
    for (Tree::NodeId id : tree_.ChildNodes(parent)) {
      if (tree_.Info(id).text == text) return id;
    }
    ADD_FAILURE() << "no child " << handset::Utf16ToUtf8(text);
    return 0;
  }
  std::vector<std::u16string> Texts(Tree::NodeId parent) {
    std::vector<std::u16string> out;
    for (Tree::NodeId id : tree_.ChildNodes(parent)) out.push_back(tree_.Info(id).text);
    return out;
  }
  int State(Tree::NodeId id) { return tree_.Info(id).state; }

  Tree tree_;
};

TEST_F(FolderTreeTest, ExpandingReadsTheFolderSortedWithPicturesPathsAndTheParentsState) {
  const Tree::NodeId root = tree_.RootNode();
  EXPECT_EQ(tree_.Info(root).text, u"\\");
  EXPECT_EQ(State(root), Tree::kStateChecked);
  EXPECT_EQ(tree_.Info(root).picture, Tree::kPictureOpenFolder);
  // The order ignores case: by character code, "Docs" and "Empty" would come before "apps".
  EXPECT_EQ(Texts(root), (std::vector<std::u16string>{u"apps", u"Docs", u"Empty", u"z.bin"}));

  const Tree::NodeId docs = Child(root, u"Docs");
  EXPECT_EQ(tree_.FullPath(docs), u"\\Docs");
  // The root was checked when it was expanded, and the entries read then took over its state.
  EXPECT_EQ(State(docs), Tree::kStateChecked);
  // True although Docs has not been expanded yet.
  EXPECT_TRUE(tree_.Info(docs).hasChildren);
  EXPECT_EQ(tree_.Info(docs).picture, Tree::kPictureClosedFolder);
  tree_.Expand(docs);
  EXPECT_EQ(Texts(docs), (std::vector<std::u16string>{u"a.txt", u"Inner", u"Setup.EXE"}));
  EXPECT_EQ(tree_.Info(Child(docs, u"Setup.EXE")).picture, Tree::kPictureProgram);
  EXPECT_EQ(tree_.Info(Child(docs, u"a.txt")).picture, Tree::kPictureFile);
  EXPECT_FALSE(tree_.Info(Child(docs, u"a.txt")).hasChildren);
  EXPECT_EQ(tree_.FullPath(Child(docs, u"Inner")), u"\\Docs\\Inner");

  const Tree::NodeId empty = Child(root, u"Empty");
  // An unread folder claims to have children even when it is empty; only the expansion finds out.
  EXPECT_TRUE(tree_.Info(empty).hasChildren);
  tree_.Expand(empty);
  EXPECT_FALSE(tree_.Info(empty).hasChildren);  // found empty
  EXPECT_TRUE(Texts(empty).empty());

  // A folder that vanished cannot be read: it stays without children but keeps its indicator.
  const Tree::NodeId apps = Child(root, u"apps");
  // Removed after the root was read, so the node still exists while its folder does not.
  fs::remove_all(Store() / "apps");
  tree_.Expand(apps);
  EXPECT_TRUE(tree_.ChildNodes(apps).empty());
  EXPECT_TRUE(tree_.Info(apps).hasChildren);
}

TEST_F(FolderTreeTest, AnInsertedCardIsAFolderOfTheRoot) {
  const fs::path card = Store().parent_path() / "card";
  fs::create_directories(card / "Photos");
  ASSERT_TRUE(handset::InsertStorageCard(card));
  // A fresh tree is needed: the fixture's tree read the root before the card was inserted.
  Tree tree;
  tree.Expand(tree.RootNode());
  Tree::NodeId found = 0;
  for (Tree::NodeId id : tree.ChildNodes(tree.RootNode())) {
    if (tree.Info(id).text == u"Storage Card") found = id;
  }
  // Node id 0 serves as "not found" here, and it is also what Insert returns when it refuses an
  // entry.
  ASSERT_NE(found, 0u);
  EXPECT_EQ(tree.FullPath(found), u"\\Storage Card");
  tree.Expand(found);
  ASSERT_EQ(tree.ChildNodes(found).size(), 1u);
  EXPECT_EQ(tree.Info(tree.ChildNodes(found)[0]).text, u"Photos");
  ASSERT_TRUE(handset::RemoveStorageCard());
}

TEST_F(FolderTreeTest, TogglingSetsTheSubtreeAndDerivesEveryAncestor) {
  const Tree::NodeId root = tree_.RootNode();
  const Tree::NodeId docs = Child(root, u"Docs");
  // Docs and Inner are expanded before any toggling, so that the nodes to be checked exist at all
  // three levels below the root.
  tree_.Expand(docs);
  const Tree::NodeId inner = Child(docs, u"Inner");
  tree_.Expand(inner);
  const Tree::NodeId b = Child(inner, u"b.TXT");

  // The root starts out checked, so a single toggle clears the whole tree.
  tree_.Toggle(root);  // everything off
  for (Tree::NodeId id : {root, docs, inner, b}) EXPECT_EQ(State(id), Tree::kStateUnchecked);

  tree_.Toggle(b);  // one file inside a folder: every ancestor partial
  EXPECT_EQ(State(b), Tree::kStateChecked);
  EXPECT_EQ(State(inner), Tree::kStateChecked);  // its only child is checked
  // Inner is now checked, but a.txt and Setup.EXE are not, so Docs is mixed and the root above it
  // as well.
  EXPECT_EQ(State(docs), Tree::kStatePartial);
  EXPECT_EQ(State(root), Tree::kStatePartial);

  tree_.Toggle(docs);  // partial becomes checked with all descendants
  for (Tree::NodeId id : tree_.ChildNodes(docs)) EXPECT_EQ(State(id), Tree::kStateChecked);
  // Docs is wholly checked, yet apps, Empty and z.bin are still unchecked.
  EXPECT_EQ(State(root), Tree::kStatePartial);

  tree_.Toggle(docs);  // unchecking the root's only checked child: the root is unchecked
  EXPECT_EQ(State(docs), Tree::kStateUnchecked);
  EXPECT_EQ(State(b), Tree::kStateUnchecked);
  // Partial needs a mark somewhere below; with Docs cleared none of the root's four children has
  // one.
  EXPECT_EQ(State(root), Tree::kStateUnchecked);

  // All four children are unchecked at this point, so one toggle each checks them, and the root
  // follows without being toggled itself.
  for (const std::u16string& name : Texts(root)) tree_.Toggle(Child(root, name));
  EXPECT_EQ(State(root), Tree::kStateChecked);  // all children checked
}

TEST_F(FolderTreeTest, CollapsingDropsTheChildrenOfWholeItemsAndKeepsThoseThatCarryMarks) {
  const Tree::NodeId root = tree_.RootNode();
  const Tree::NodeId docs = Child(root, u"Docs");
  tree_.Expand(docs);
  tree_.Collapse(docs);
  // Docs is wholly checked, so its children hold no marks of their own and can be read again from
  // disk.
  EXPECT_TRUE(tree_.ChildNodes(docs).empty());
  EXPECT_EQ(tree_.Info(docs).picture, Tree::kPictureClosedFolder);

  // Re-expanding a checked folder reads it again: a file created meanwhile appears.
  Plant("Docs/new.txt", Bytes("n"));
  tree_.Expand(docs);
  EXPECT_EQ(Texts(docs), (std::vector<std::u16string>{u"a.txt", u"Inner", u"new.txt", u"Setup.EXE"}));

  // A partial folder keeps its children through a collapse and an expansion.
  const Tree::NodeId a = Child(docs, u"a.txt");
  // Unchecking one of four checked files makes Docs partial; from here its children carry marks
  // that a new reading would lose.
  tree_.Toggle(a);
  ASSERT_EQ(State(docs), Tree::kStatePartial);
  tree_.Collapse(docs);
  EXPECT_EQ(tree_.ChildNodes(docs).size(), 4u);
  tree_.Expand(docs);
  EXPECT_EQ(tree_.ChildNodes(docs).size(), 4u);
  // The mark survived, which shows that the expansion reused the kept nodes instead of reading the
  // folder.
  EXPECT_EQ(State(Child(docs, u"a.txt")), Tree::kStateUnchecked);

  // Collapsed while partial, then checked and expanded: each entry shows once.
  tree_.Collapse(docs);
  // Toggling a partial folder checks it, so Docs is whole again while still holding its four kept
  // children. The expansion must not add the entries from disk on top of them, which would give
  // eight.
  tree_.Toggle(docs);
  tree_.Expand(docs);
  EXPECT_EQ(Texts(docs), (std::vector<std::u16string>{u"a.txt", u"Inner", u"new.txt", u"Setup.EXE"}));
  for (Tree::NodeId id : tree_.ChildNodes(docs)) EXPECT_EQ(State(id), Tree::kStateChecked);
}

TEST_F(FolderTreeTest, TheWalkSeesChildrenInOrderWithTheirStatesAndPaths) {
  const Tree::NodeId root = tree_.RootNode();
  // Unchecks the last of the root's four entries, so the walk has both states to report.
  tree_.Toggle(Child(root, u"z.bin"));
  // Here the tree is read through the interface a scan uses, which delivers path and state
  // together.
  std::vector<IChosenItems::Item> items = tree_.Children(tree_.Root());
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items[0].path, u"\\apps");
  EXPECT_EQ(items[0].state, IChosenItems::kChecked);
  EXPECT_EQ(items[3].path, u"\\z.bin");
  // Unchecked items are still listed with their state; skipping them is left to whoever walks the
  // tree.
  EXPECT_EQ(items[3].state, IChosenItems::kNotChecked);
  EXPECT_TRUE(tree_.Children(12345).empty());  // an id that never existed
  // The entries "." and ".." are refused with id 0, as a walk that followed them would go round in
  // circles or climb out of the folder.
  EXPECT_EQ(tree_.Insert(root, u"..", true, Tree::kStateChecked), 0u);
  EXPECT_EQ(tree_.Insert(root, u".", false, Tree::kStateChecked), 0u);
}

}  // namespace
