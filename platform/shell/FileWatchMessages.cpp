// The programs' subscriptions to the store's changes, and the changes sent to them.
#include "ShellServer.h"

namespace handset::shell {

namespace p = protocol::shell;

protocol::Ok ShellServer::OnWatch(Connection& c, const p::Watch& m) {
  fileWatches_.Add(c.pid, m.handle, m.mask, m.dir, m.recursive);
  return {true};
}

protocol::Ok ShellServer::OnUnwatch(Connection&, const p::Unwatch& m) { return {fileWatches_.Remove(m.handle)}; }

void ShellServer::Deliver(const FileChange& change) {
  for (const FileWatchList::Watch& w : fileWatches_.Reached(change)) {
    Connection* target = ProgramConnection(w.pid);
    if (target == nullptr) continue;
    p::FileChanged m;
    m.handle = w.handle;
    m.event = change.event;
    if (!change.item1.empty()) m.item1 = change.item1;
    if (!change.item2.empty()) m.item2 = change.item2;
    m.attributes = change.attributes;
    SendMessage(*target, m);
  }
}

}  // namespace handset::shell
