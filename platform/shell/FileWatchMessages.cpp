// The programs' subscriptions to the store's changes, and the changes sent to them.
#include "ShellServer.h"

namespace handset::shell {

namespace p = protocol::shell;

protocol::Ok ShellServer::OnWatch(Connection& c, const p::Watch& m) {
  fileWatches_.Add(c.pid, m.handle, m.mask, m.dir, m.recursive);
  return {true};
}

protocol::Ok ShellServer::OnUnwatch(Connection&, const p::Unwatch& m) { return {fileWatches_.Remove(m.handle)}; }

void ShellServer::Deliver(const std::vector<FileChange>& changes) {
  // The home screen reads its folder once for the whole batch, after all of it happened.
  bool homeAffected = false;
  for (const FileChange& change : changes) {
    homeAffected = homeAffected || home_.Affects(change);
    Deliver(change);
  }
  if (homeAffected) home_.Reload();
}

void ShellServer::Deliver(const FileChange& change) {
  for (const FileWatchList::Watch& w : fileWatches_.Reached(change)) {
    Connection* target = ProgramConnection(w.pid);
    if (target == nullptr || target->drop) continue;
    p::FileChanged m;
    m.handle = w.handle;
    m.event = change.event;
    if (!change.item1.empty()) m.item1 = change.item1;
    if (!change.item2.empty()) m.item2 = change.item2;
    m.attributes = change.attributes;
    std::string line = protocol::Encode(m).Serialize() + "\n";
    // A program that does not read its changes loses its subscriptions, not its place on
    // the screen: the changes not yet sent are dropped and it is told.
    if (target->queuedFileChanges + line.size() > limits_.maxQueuedFileChanges) {
      EndSubscriptions(*target);
      continue;
    }
    Queue(*target, std::move(line), true);
  }
}

void ShellServer::EndSubscriptions(Connection& c) {
  std::vector<std::string> ended;
  for (const FileWatchList::Watch& w : fileWatches_.All()) {
    if (w.pid == c.pid) ended.push_back(w.handle);
  }
  fileWatches_.RemoveProgram(c.pid);
  // The front message may be half sent; the others are whole and can go.
  for (auto it = c.out.begin(); it != c.out.end();) {
    if (it->fileChange && !(it == c.out.begin() && c.sentOfFront > 0)) {
      Unqueue(c, it->bytes.size(), true);
      it = c.out.erase(it);
    } else {
      ++it;
    }
  }
  for (const std::string& handle : ended) SendMessage(c, p::WatchEnded{handle});
}

}  // namespace handset::shell
