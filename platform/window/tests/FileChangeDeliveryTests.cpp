// The store's changes that the shell sends, handed to the subscribed window's queue: a
// queue that is full loses no change without telling its window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestScreens.h"
#include "handset/Messages.h"
#include "handset/Shell.h"
#include "handset/internal/ConnectionToShell.h"
#include "handset/internal/ShellSocket.h"

namespace handset::testing {
namespace {

namespace p = protocol::shell;

using FileChangeDeliveryTest = WindowTest;

// Posts to `window` until its queue takes no more; how many it took.
size_t FillQueue(WindowHandle window) {
  size_t taken = 0;
  while (PostMessage(window, kWmUser, 0, 0)) ++taken;
  return taken;
}

struct Delivered {
  uint32_t event;
  std::u16string item1;
};

// Takes everything queued; the file-change records come out in order. `keep` holds back
// the freeing of the first one (its pointer is given back), as a window that is still
// handling it does.
std::vector<Delivered> TakeQueued(size_t* others, const FileChangeInfo** keep = nullptr) {
  std::vector<Delivered> out;
  Message m;
  while (PeekMessage(&m, nullptr, 0, 0, kPmRemove)) {
    if (m.message != kWmFileChangeInfo) {
      if (others != nullptr) ++*others;
      continue;
    }
    auto* info = reinterpret_cast<const FileChangeInfo*>(m.lParam);
    out.push_back({info->eventId, info->item1 != nullptr ? std::u16string(info->item1) : u""});
    if (keep != nullptr && *keep == nullptr) {
      *keep = info;
    } else {
      ShellChangeNotifyFree(info);
    }
  }
  return out;
}

p::FileChanged Created(WindowHandle sink, std::u16string path) {
  p::FileChanged m;
  m.handle = windows::HandleText(sink);
  m.event = kShcneCreate;
  m.item1 = std::move(path);
  return m;
}

TEST_F(FileChangeDeliveryTest, AFullQueueTellsItsWindowOnceThatChangesWereLostAndStillEndsTheSubscription) {
  WindowHandle sink = CreateWindow(u"Recording", u"Monitor", kWsVisible, 0, 0, 10, 10, nullptr);
  ASSERT_NE(sink, nullptr);

  // Room: the change arrives as it is.
  windows::DeliverFileChange(Created(sink, u"\\a.txt"));
  size_t others = 0;
  std::vector<Delivered> got = TakeQueued(&others);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].event, kShcneCreate);
  EXPECT_EQ(got[0].item1, u"\\a.txt");

  // Full: a change does not fit, then the shell ends the subscription.
  ASSERT_EQ(FillQueue(sink), kMaxPostedMessages);
  windows::DeliverFileChange(Created(sink, u"\\b.txt"));
  windows::DeliverSubscriptionEnded(p::WatchEnded{windows::HandleText(sink)});
  others = 0;
  got = TakeQueued(&others);
  EXPECT_EQ(others, kMaxPostedMessages);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].event, kShcneUpdateDir) << "the window is told that changes of the whole store were lost";
  EXPECT_EQ(got[0].item1, u"\\");
  EXPECT_EQ(got[1].event, kShcneSubscriptionEnded);

  // Told once while the window has the news, and again when more were lost meanwhile.
  ASSERT_EQ(FillQueue(sink), kMaxPostedMessages);
  windows::DeliverFileChange(Created(sink, u"\\c.txt"));
  const FileChangeInfo* handling = nullptr;
  got = TakeQueued(nullptr, &handling);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].event, kShcneUpdateDir);
  ASSERT_NE(handling, nullptr);
  ASSERT_EQ(FillQueue(sink), kMaxPostedMessages);
  for (const char16_t* name : {u"\\d.txt", u"\\e.txt", u"\\f.txt"}) windows::DeliverFileChange(Created(sink, name));
  others = 0;
  EXPECT_TRUE(TakeQueued(&others).empty()) << "the window has not handled the news it has yet";
  EXPECT_EQ(others, kMaxPostedMessages);
  ShellChangeNotifyFree(handling);
  got = TakeQueued(nullptr);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].event, kShcneUpdateDir);

  // Nothing lost since: nothing more to tell.
  windows::DeliverFileChange(Created(sink, u"\\g.txt"));
  got = TakeQueued(nullptr);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].event, kShcneCreate);
}

}  // namespace
}  // namespace handset::testing
