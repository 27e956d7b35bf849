// tmail.exe: the device's messaging inbox. Takes the text messages the radio receives,
// stores each in the "SMS" store's inbox, runs the registered rule clients and tells the
// radio where the message ended. The radio starts it when a message arrives.
#include <unistd.h>

#include <memory>

#include "handset/internal/ConnectionToRadio.h"
#include "Inbox.h"
#include "handset/Debug.h"
#include "handset/Program.h"
#include "handset/Thread.h"
#include "handset/internal/HostCalls.h"

int ProgramMain(handset::ModuleHandle, std::u16string_view, int) {
  using namespace handset;
  bool running = false;
  std::unique_ptr<NamedMutex> instance = NamedMutex::Create(u"tmail.exe", &running);
  if (!instance || running) return 0;
  int fd = radio::ConnectToRadio();
  if (fd < 0) {
    DebugOutput(u"tmail.exe: no radio answers\n");
    return 1;
  }
  namespace wire = protocol::radio;
  radio::LineReader reader(fd);
  std::optional<JsonValue> reply;
  if (!radio::Send(fd, wire::Inbox{}) || !(reply = reader.Next(10000)) ||
      !protocol::Decode<wire::Inbox::Answer>(*reply).ok) {
    DebugOutput(u"tmail.exe: the radio did not take the inbox\n");
    host::Close(fd);
    return 1;
  }
  inbox::Inbox inbox;
  // One message at a time, in the order the radio hands them over, until the radio goes.
  while (std::optional<JsonValue> event = reader.Next(-1)) {
    if (protocol::NameOf(*event) != wire::IncomingMessage::kName) continue;
    auto message = protocol::Decode<wire::IncomingMessage>(*event);
    std::optional<std::u16string> where = inbox.Deliver(message.from, message.text);
    if (!radio::Send(fd, wire::Stored{message.message, where.has_value(), where})) break;
  }
  host::Close(fd);
  return 0;
}
