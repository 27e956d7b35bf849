// The folder chooser's tree model: lazy reading of folders, the toggling rule, the walk.
#include "CFolderTree.h"

#include <algorithm>

#include "handset/Errors.h"
#include "handset/FileStore.h"
#include "handset/Text.h"

namespace {

// Holds the folder chooser's tree as a map from id to node, where nodes refer to parents and
// children by id. Expand reads a folder from disk and adds its entries through Insert, Toggle
// spreads a mark down and recomputes it upwards, and a scan walks the result through Children.
// Public operations that touch the map take m_lock and hand out copies; the private helpers take
// no lock and expect the caller to hold it.
bool EndsWithExe(const std::u16string& name) {
  // The length test comes first because a shorter name would make the subtraction wrap around.
  // ".exe" alone just qualifies.
  return name.size() >= 4 && handset::EqualsNoCase(std::u16string_view(name).substr(name.size() - 4), u".exe");
}

// Orders names without regard to case and falls back to the exact text for a tie, so "README"
// comes before "readme" and two different names never count as equal.
bool TextBefore(const std::u16string& a, const std::u16string& b) {
  std::u16string ua = handset::ToUpper(a);
  std::u16string ub = handset::ToUpper(b);
  return ua != ub ? ua < ub : a < b;
}

}  // namespace

CFolderTree::CFolderTree() {
  // The root gets id 1 and the next node 2. Id 0 stays free to mean "no node", which Parent and
  // Insert return and which ends the upward walk in Toggle.
  m_root = m_next++;
  Node& root = m_nodes[m_root];
  root.info.text.assign(1, u'\\');
  root.info.state = kStateChecked;
  root.info.picture = kPictureClosedFolder;
  root.info.folder = true;
  root.info.hasChildren = true;
}

const CFolderTree::Node* CFolderTree::Find(NodeId id) const {
  auto it = m_nodes.find(id);
  return it == m_nodes.end() ? nullptr : &it->second;
}

CFolderTree::Node* CFolderTree::Find(NodeId id) {
  auto it = m_nodes.find(id);
  return it == m_nodes.end() ? nullptr : &it->second;
}

bool CFolderTree::Exists(NodeId node) const {
  handset::CriticalSectionLock hold(m_lock);
  return Find(node) != nullptr;
}

CFolderTree::NodeInfo CFolderTree::Info(NodeId node) const {
  handset::CriticalSectionLock hold(m_lock);
  const Node* n = Find(node);
  return n ? n->info : NodeInfo{};
}

std::vector<CFolderTree::NodeId> CFolderTree::ChildNodes(NodeId node) const {
  handset::CriticalSectionLock hold(m_lock);
  const Node* n = Find(node);
  return n ? n->children : std::vector<NodeId>{};
}

CFolderTree::NodeId CFolderTree::Parent(NodeId node) const {
  handset::CriticalSectionLock hold(m_lock);
  const Node* n = Find(node);
  return n ? n->parent : 0;
}

std::u16string CFolderTree::PathOf(const Node& node) const {
  if (node.parent == 0) return node.info.text;
  const Node* parent = Find(node.parent);
  std::u16string path = parent ? PathOf(*parent) : std::u16string();
  // The root's text is already a backslash, so none is added after it: "\" and "Windows" give
  // "\Windows", and a file below becomes "\Windows\a.exe".
  if (path.empty() || path.back() != u'\\') path += u'\\';
  return path + node.info.text;
}

std::u16string CFolderTree::FullPath(NodeId node) const {
  handset::CriticalSectionLock hold(m_lock);
  const Node* n = Find(node);
  return n ? PathOf(*n) : std::u16string();
}

CFolderTree::NodeId CFolderTree::Insert(NodeId parentId, const std::u16string& name, bool folder,
                                        int state) {
  if (name.empty() || name == u"." || name == u"..") return 0;
  handset::CriticalSectionLock hold(m_lock);
  Node* parent = Find(parentId);
  if (parent == nullptr) return 0;
  NodeId id = m_next++;
  Node node;
  node.parent = parentId;
  node.info.text = name;
  node.info.state = state;
  node.info.folder = folder;
  node.info.hasChildren = folder;
  // The folder test comes first, so a folder named "x.exe" still gets the folder picture.
  node.info.picture = folder ? kPictureClosedFolder : EndsWithExe(name) ? kPictureProgram : kPictureFile;
  // Finds the first sibling that sorts after the name, so an equal name lands behind the existing
  // one. The lookup with at() throws for an unknown id, so the ids in a children list must all be
  // present in m_nodes.
  auto at = std::upper_bound(parent->children.begin(), parent->children.end(), name,
                             [this](const std::u16string& text, NodeId other) {
                               return TextBefore(text, m_nodes.at(other).info.text);
                             });
  parent->children.insert(at, id);
  m_nodes.emplace(id, std::move(node));
  return id;
}

void CFolderTree::RemoveChildren(Node& node) {
  for (NodeId child : node.children) {
    auto it = m_nodes.find(child);
    if (it == m_nodes.end()) continue;
    // Descendants go first, while the child's own list can still be read. Erasing from a map
    // leaves iterators and references to other nodes valid, so the recursion does not disturb the
    // callers' nodes.
    RemoveChildren(it->second);
    m_nodes.erase(it);
  }
  node.children.clear();
}

void CFolderTree::SetSubtreeState(Node& node, int state) {
  node.info.state = state;
  for (NodeId child : node.children) {
    if (Node* c = Find(child)) SetSubtreeState(*c, state);
  }
}

void CFolderTree::Expand(NodeId nodeId) {
  std::u16string pattern;
  int state = 0;
  {
    handset::CriticalSectionLock hold(m_lock);
    Node* node = Find(nodeId);
    if (node == nullptr || !node->info.folder || node->info.state == kStatePartial) return;
    node->info.picture = kPictureOpenFolder;
    RemoveChildren(*node);
    // The root has its own pattern because its path already ends in a backslash: joining would
    // give "\\*.*" where "\*.*" is wanted.
    pattern = node->parent == 0 ? std::u16string(u"\\*.*") : PathOf(*node) + u"\\*.*";
    state = node->info.state;
  }
  // The folder is read outside the lock, so a scan reading the tree is not held up.
  struct Entry {
    std::u16string name;
    bool folder;
  };
  std::vector<Entry> entries;
  handset::FindData data;
  bool empty = false;
  // An empty result from First can mean an empty folder or a real failure, so the error code is
  // read at once, before another call can replace it.
  auto finder = handset::FileFinder::First(pattern, data);
  if (!finder) {
    uint32_t error = handset::GetLastError();
    empty = error == handset::kErrorFileNotFound || error == handset::kErrorNoMoreFiles;
  } else {
    do {
      // A symbolic link is neither entered nor scanned by a walk; it is not offered.
      if (data.attributes & handset::kAttrReparsePoint) continue;
      entries.push_back({data.name, (data.attributes & handset::kAttrDirectory) != 0});
    } while (finder->Next(data));
  }
  for (const Entry& entry : entries) Insert(nodeId, entry.name, entry.folder, state);
  handset::CriticalSectionLock hold(m_lock);
  // Looked up again because the lock was released in between: the node may have been removed
  // meanwhile, and the earlier pointer must not be reused.
  Node* node = Find(nodeId);
  if (node == nullptr) return;
  // A folder that cannot be read for another reason keeps its indicator.
  if (empty || (finder && entries.empty())) node->info.hasChildren = false;
  // The entries were inserted with the state noted before reading. If the folder was toggled
  // during the read, this brings them into line with its present mark.
  SetSubtreeState(*node, node->info.state);
}

void CFolderTree::Collapse(NodeId nodeId) {
  handset::CriticalSectionLock hold(m_lock);
  Node* node = Find(nodeId);
  if (node == nullptr || !node->info.folder) return;
  node->info.picture = kPictureClosedFolder;
  // Children that share one mark can be dropped without loss, since Expand gives the fresh entries
  // the folder's state. hasChildren is left alone, so the item can still be expanded.
  if (node->info.state == kStateChecked || node->info.state == kStateUnchecked) {
    RemoveChildren(*node);
  }
}

void CFolderTree::Toggle(NodeId nodeId) {
  handset::CriticalSectionLock hold(m_lock);
  Node* node = Find(nodeId);
  if (node == nullptr) return;
  // A partial item becomes checked, as an unchecked one does; a checked item becomes unchecked.
  SetSubtreeState(*node, node->info.state == kStateChecked ? kStateUnchecked : kStateChecked);
  // Goes from the parent to the root, nearest first, because each level depends on the result
  // below it. With A and B checked, toggling A makes their parent partial, and toggling B as well
  // makes it unchecked.
  for (Node* up = Find(node->parent); up != nullptr; up = Find(up->parent)) {
    bool allChecked = true;
    bool allUnchecked = true;
    for (NodeId child : up->children) {
      const Node* c = Find(child);
      int s = c ? c->info.state : kStateUnchecked;
      allChecked = allChecked && s == kStateChecked;
      allUnchecked = allUnchecked && s == kStateUnchecked;
    }
    up->info.state = allChecked ? kStateChecked : allUnchecked ? kStateUnchecked : kStatePartial;
  }
}

std::vector<IChosenItems::Item> CFolderTree::Children(ItemId nodeId) {
  handset::CriticalSectionLock hold(m_lock);
  std::vector<Item> items;
  const Node* node = Find(nodeId);
  if (node == nullptr) return items;
  for (NodeId child : node->children) {
    const Node* c = Find(child);
    if (c == nullptr) continue;
    CheckState state = c->info.state == kStateChecked   ? kChecked
                       : c->info.state == kStatePartial ? kPartiallyChecked
                                                        : kNotChecked;
    // The full path is built under the lock and copied into the item, so the scan can go on using
    // it after the tree has changed. An unknown id gives an empty list.
    items.push_back({child, state, PathOf(*c)});
  }
  return items;
}
