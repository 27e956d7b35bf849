// The folder chooser's tree of folders and files with their three-state check marks, and
// the chosen-items walk that a scan reads from it.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "IChosenItems.h"
#include "handset/Thread.h"

// The user-interface thread changes the tree while a scan thread reads it, so every
// operation holds the tree's lock.
class CFolderTree : public IChosenItems {
 public:
  using NodeId = IChosenItems::ItemId;
  // Check states as the tree's state pictures number them.
  static constexpr int kStateChecked = 1;
  static constexpr int kStatePartial = 2;
  static constexpr int kStateUnchecked = 3;
  // Pictures of the normal image list.
  static constexpr int kPictureOpenFolder = 0;
  static constexpr int kPictureClosedFolder = 1;
  static constexpr int kPictureProgram = 2;
  static constexpr int kPictureFile = 4;

  struct NodeInfo {
    std::u16string text;
    int state = kStateUnchecked;
    int picture = kPictureFile;
    bool folder = false;
    bool hasChildren = false;  // the children indicator
  };

  // The single root "\", a folder, checked.
  CFolderTree();

  NodeId RootNode() const { return m_root; }
  bool Exists(NodeId node) const;
  NodeInfo Info(NodeId node) const;
  std::vector<NodeId> ChildNodes(NodeId node) const;
  NodeId Parent(NodeId node) const;  // 0 for the root
  // The item's text preceded by its ancestors' texts, joined by "\" (nothing is added
  // after the root's "\").
  std::u16string FullPath(NodeId node) const;

  // Expanding an item not in state 2 reads its folder afresh: its children are replaced by
  // the folder's entries, each in the item's state; an empty folder loses its children
  // indicator. An item in state 2 keeps the children it has.
  void Expand(NodeId node);
  // Collapsing gives the closed picture; the children of an item in state 1 or 3 are
  // dropped (read again at the next expansion), those of a partial item carry marks and stay.
  void Collapse(NodeId node);
  // Checks or unchecks the item with all its descendants, then sets each ancestor from
  // its children: 1 when all are 1, 3 when all are 3, otherwise 2.
  void Toggle(NodeId node);
  // Inserts an entry below `parent` in order of text, with the given state; "." and ".."
  // are never inserted. The new node, or 0.
  NodeId Insert(NodeId parent, const std::u16string& name, bool folder, int state);

  // IChosenItems, for the scan thread.
  ItemId Root() override { return m_root; }
  std::vector<Item> Children(ItemId node) override;

 private:
  struct Node {
    NodeInfo info;
    NodeId parent = 0;
    std::vector<NodeId> children;
  };
  void RemoveChildren(Node& node);
  void SetSubtreeState(Node& node, int state);
  std::u16string PathOf(const Node& node) const;
  const Node* Find(NodeId id) const;
  Node* Find(NodeId id);

  std::map<NodeId, Node> m_nodes;
  NodeId m_root = 0;
  NodeId m_next = 1;  // ids are never reused, so a stale id finds nothing
  mutable handset::CriticalSection m_lock;
};
