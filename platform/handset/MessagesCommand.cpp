// handset messages: the messages of one folder of the device's "SMS" store, one line each:
// the sender, a tab, the text.
#include <cstdio>
#include <string>

#include "handset/internal/StoreNavigation.h"
#include "handset/internal/StoreObjects.h"
#include "Command.h"
#include "RequireDevice.h"
#include "handset/Text.h"

namespace handset::cli {

namespace {

int Usage() { return ShowUsage("messages"); }

int Messages(const Invocation& inv) {
  if (inv.args.size() > 1 || (!inv.args.empty() && !inv.args[0].empty() && inv.args[0][0] == '-')) return Usage();
  std::u16string name = inv.args.empty() ? u"Inbox" : Utf8ToUtf16(inv.args[0]);
  if (!RequireDevice("messages")) return 2;
  mapi::Ref<mapi::Session> session;
  mapi::Ref<mapi::MsgStore> store;
  if (com::Failed(mapi::LogonEx(0, nullptr, nullptr, 0, session.put())) ||
      com::Failed(mapi::OpenStoreByName(session.get(), u"SMS", store))) {
    std::fprintf(stderr, "handset messages: the message store cannot be opened\n");
    return 2;
  }
  mapi::Ref<mapi::Folder> folder;
  if (com::Failed(mapi::FindFolder(store.get(), name, folder))) {
    std::fprintf(stderr, "handset messages: no folder %s in the SMS store\n", TerminalText(name).c_str());
    return 1;
  }
  std::vector<mapi::StoredMessage> messages;
  if (com::Failed(mapi::ReadMessages(folder.get(), messages))) {
    std::fprintf(stderr, "handset messages: the folder cannot be read\n");
    return 2;
  }
  // Texts are shown escaped, so a tab or line break inside one cannot split its line.
  for (const mapi::StoredMessage& m : messages)
    std::printf("%s\t%s\n", TerminalText(m.sender.value_or(u"")).c_str(), TerminalText(m.body).c_str());
  return 0;
}

const Command messagesCommand("messages", "[FOLDER]",
                              "Lists a folder of the SMS store (default Inbox): sender, tab, text.", Messages);

}  // namespace
}  // namespace handset::cli
