// handset contacts: adds contacts to the device's contacts store and lists them.
#include <cstdio>
#include <string>

#include "Command.h"
#include "RequireDevice.h"
#include "handset/Contacts.h"
#include "handset/Text.h"

namespace handset::cli {

namespace {

// The options of the phone kinds, in the order a contact holds them.
const char* const kKindOptions[kPhoneKinds] = {"mobile", "work", "work2", "home", "home2", "car", "assistant"};

int Usage() { return ShowUsage("contacts"); }

// args[0] is the word "add", so the names sit at 1 and 2 and the option pairs start at 3. The
// session is opened only after every pair has parsed, so a bad option leaves the store untouched.
int Add(const Invocation& inv) {
  if (inv.args.size() < 3) return Usage();
  Contact contact;
  contact.firstName = Utf8ToUtf16(inv.args[1]);
  contact.lastName = Utf8ToUtf16(inv.args[2]);
  for (size_t i = 3; i < inv.args.size(); i += 2) {
    const std::string& option = inv.args[i];
    // kPhoneKinds is one past the last valid index and stands for "no match"; it must be ruled out
    // before it indexes phones. "--home" gives 3, while "--fax" leaves it at kPhoneKinds and ends
    // in the usage text. A repeated option overwrites the earlier number.
    size_t kind = kPhoneKinds;
    for (size_t k = 0; k < kPhoneKinds; ++k) {
      if (option == std::string("--") + kKindOptions[k]) kind = k;
    }
    if (kind == kPhoneKinds || i + 1 >= inv.args.size()) return Usage();
    contact.phones[kind] = Utf8ToUtf16(inv.args[i + 1]);
  }
  auto session = ContactSession::LogOn();
  if (!session || !session->Add(contact)) {
    std::fprintf(stderr, "handset contacts: cannot write the contacts store\n");
    return 1;
  }
  return 0;
}

int List() {
  auto session = ContactSession::LogOn();
  auto folder = session ? session->DefaultFolder(kContactsFolder) : nullptr;
  if (!folder) {
    std::fprintf(stderr, "handset contacts: cannot read the contacts store\n");
    return 1;
  }
  for (int i = 1; i <= folder->ItemCount(); ++i) {
    std::optional<Contact> c = folder->Item(i);
    if (!c) continue;
    // Shown as a terminal shows them: a name cannot move the cursor or split a column.
    std::string line = std::to_string(i);
    line += '\t';
    line += TerminalText(c->firstName);
    line += '\t';
    line += TerminalText(c->lastName);
    for (size_t k = 0; k < kPhoneKinds; ++k) {
      if (!c->phones[k].empty()) line += std::string("\t") + kKindOptions[k] + "=" + TerminalText(c->phones[k]);
    }
    std::printf("%s\n", line.c_str());
  }
  return 0;
}

int Contacts(const Invocation& inv) {
  if (inv.args.empty()) return Usage();
  if (!RequireDevice("contacts")) return 1;
  // Add checks its own argument count, whereas "list" accepts nothing after it.
  if (inv.args[0] == "add") return Add(inv);
  if (inv.args[0] == "list" && inv.args.size() == 1) return List();
  return Usage();
}

const Command contactsCommand("contacts",
                              "add FIRST LAST [--mobile N] [--work N] [--work2 N] [--home N] [--home2 N] [--car N]\n"
                              "  [--assistant N]\n"
                              "list",
                              "Adds a contact with its numbers to the device's contacts store, or lists them.",
                              Contacts);

}  // namespace
}  // namespace handset::cli
