// The shell's rules that need no running device: which subscriptions a change of the
// store reaches, the tray's and the bubbles' rules, and the messages' encoding.
#include <gtest/gtest.h>

#include "FileWatchList.h"
#include "InputQueue.h"
#include "TrayAndBubbles.h"
#include "handset/Shell.h"
#include "handset/Window.h"
#include "handset/internal/MessageCodec.h"

namespace handset::shell {
namespace {

namespace p = protocol::shell;

// Each case pairs one subscription with one change and says whether Reached should return it. The
// cases sit at the edges of the match: folder depth, letter case, a trailing backslash, both names
// of a rename, and the mask.
TEST(FileWatchListTest, AChangeReachesTheSubscriptionsWhoseFolderAndMaskItMatches) {
  struct Case {
    const char* what;
    // An empty folder stands for the whole store; with the recursive flag set it matches at every
    // depth.
    std::u16string dir;
    bool recursive;
    uint32_t mask;
    FileChange change;
    bool reached;
  };
  // The sibling case guards against a bare prefix test: "\My Documents2\a.txt" begins with "\My
  // Documents", yet lies outside it, so the match has to end at a backslash. The last case goes
  // the other way: kShcneUpdateDir says changes were lost, so it must reach a subscriber whose
  // folder and mask both differ, or that program would go on trusting a stale listing.
  const Case cases[] = {
      {"the whole store", u"", true, kShcneAllEvents, {kShcneCreate, u"\\a\\b\\c.txt", {}}, true},
      {"directly in the folder", u"\\My Documents", false, kShcneAllEvents, {kShcneCreate, u"\\My Documents\\a.txt", {}}, true},
      {"folder without regard to case, trailing backslash", u"\\my documents\\", false, kShcneAllEvents,
       {kShcneCreate, u"\\MY DOCUMENTS\\a.txt", {}}, true},
      {"deeper, not recursive", u"\\My Documents", false, kShcneAllEvents,
       {kShcneCreate, u"\\My Documents\\sub\\a.txt", {}}, false},
      {"deeper, recursive", u"\\My Documents", true, kShcneAllEvents, {kShcneCreate, u"\\My Documents\\sub\\a.txt", {}}, true},
      {"a sibling sharing the prefix", u"\\My Documents", true, kShcneAllEvents,
       {kShcneCreate, u"\\My Documents2\\a.txt", {}}, false},
      {"the folder itself", u"\\My Documents", true, kShcneAllEvents, {kShcneRmdir, u"\\My Documents", {}}, false},
      {"an event outside the mask", u"", true, kShcneCreate | kShcneRenameItem, {kShcneDelete, u"\\a.txt", {}}, false},
      {"an event inside the mask", u"", true, kShcneCreate | kShcneDelete, {kShcneDelete, u"\\a.txt", {}}, true},
      {"a rename into the folder: its second item", u"\\My Documents", false, kShcneAllEvents,
       {kShcneRenameItem, u"\\Temp\\x.tmp", u"\\My Documents\\x.exe"}, true},
      {"a rename out of the folder: its first item", u"\\Temp", false, kShcneAllEvents,
       {kShcneRenameItem, u"\\Temp\\x.tmp", u"\\My Documents\\x.exe"}, true},
      {"a rename elsewhere", u"\\Windows", true, kShcneAllEvents,
       {kShcneRenameItem, u"\\Temp\\x.tmp", u"\\My Documents\\x.exe"}, false},
      {"lost changes: any folder, any events", u"\\Windows", false, kShcneCreate, {kShcneUpdateDir, u"\\", {}}, true},
  };
  for (const Case& c : cases) {
    // A fresh list for each case holds a single subscription, so the count is 0 or 1 and no case
    // can be satisfied by an earlier one's entry.
    FileWatchList list;
    list.Add(7, "a1", c.mask, c.dir, c.recursive);
    auto reached = list.Reached(c.change);
    EXPECT_EQ(reached.size(), c.reached ? 1u : 0u) << c.what;
    if (!reached.empty()) {
      EXPECT_EQ(reached[0].handle, "a1") << c.what;
    }
  }
}

// Subscriptions are keyed by window handle for adding and removing, and by the program number for
// clearing up after a program that ended.
TEST(FileWatchListTest, OneSubscriptionPerWindowAndAProgramsEndRemovesItsOwn) {
  FileWatchList list;
  list.Add(1, "a1", kShcneCreate, u"\\Temp", true);
  list.Add(1, "a1", kShcneDelete, u"", true);  // replaces the first
  list.Add(2, "b2", kShcneAllEvents, u"", true);
  // The replacing Add changed mask and folder together. "a1" now wants deletions only, so this
  // creation in \Temp reaches just "b2"; had the first subscription survived, the count would be
  // 2.
  EXPECT_TRUE(list.Reached({kShcneCreate, u"\\Temp\\x", {}}).size() == 1u);
  // "a1" is reached here although the file is outside \Temp, because its folder is now the whole
  // store.
  EXPECT_EQ(list.Reached({kShcneDelete, u"\\x", {}}).size(), 2u);
  EXPECT_FALSE(list.Remove("c3"));
  EXPECT_TRUE(list.Remove("b2"));
  EXPECT_FALSE(list.Remove("b2"));
  // Program 2 subscribes again so that something must outlive RemoveProgram(1); an empty list
  // afterwards would not show that only program 1's entries went.
  list.Add(2, "b3", kShcneAllEvents, u"", true);
  list.RemoveProgram(1);
  auto left = list.Reached({kShcneDelete, u"\\x", {}});
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].handle, "b3");
}

// Callback and tip stay unset here, not zero or empty. A "modify" relies on that difference to
// leave the icon's existing values alone, so a test sets just the fields it means to send.
p::Tray TrayRequest(const char* action, const char* handle, uint32_t id) {
  p::Tray t;
  t.action = action;
  t.handle = handle;
  t.id = id;
  return t;
}

// An icon is identified by its window and number together. Tray returns whether the request took
// effect, so the refused requests here must leave the list as it was.
TEST(TrayAndBubblesTest, TrayIconsAreAddedOnceChangedAndRemovedOnlyWhenTheyExist) {
  TrayAndBubbles shell;
  auto add = TrayRequest("add", "w1", 5);
  add.callback = 0x8001;
  add.tip = u"扫描";
  EXPECT_FALSE(shell.Tray(1, TrayRequest("modify", "w1", 5))) << "nothing to change yet";
  EXPECT_FALSE(shell.Tray(1, TrayRequest("delete", "w1", 5)));
  EXPECT_TRUE(shell.Tray(1, add));
  EXPECT_FALSE(shell.Tray(1, add)) << "the same window and number twice";
  EXPECT_TRUE(shell.Tray(1, TrayRequest("add", "w1", 6)));
  EXPECT_TRUE(shell.Tray(2, TrayRequest("add", "w2", 5))) << "another window may use the number";
  // The icon w1/5 exists at this point, so the refusal can come only from the action's name.
  EXPECT_FALSE(shell.Tray(1, TrayRequest("show", "w1", 5))) << "an unknown action";

  auto modify = TrayRequest("modify", "w1", 5);
  modify.tip = u"new";
  EXPECT_TRUE(shell.Tray(1, modify));
  // The three icons are w1/5, w1/6 and w2/5; the refused second add left no entry.
  ASSERT_EQ(shell.Icons().size(), 3u);
  EXPECT_EQ(shell.Icons()[0].tip, "new");
  EXPECT_EQ(shell.Icons()[0].callback, 0x8001u) << "a field not given stays";

  // A tap on tray:5 sends the first such icon's callback with its number and a pen-down.
  auto tap = shell.Tap("tray:5");
  ASSERT_TRUE(tap);
  // Two icons carry number 5. The one added first, w1's, takes the tap.
  EXPECT_EQ(tap->handle, "w1");
  EXPECT_EQ(tap->message, 0x8001u);
  EXPECT_EQ(tap->wParam, 5u);
  EXPECT_EQ(tap->lParam, static_cast<intptr_t>(kWmLButtonDown));
  EXPECT_FALSE(shell.Tap("tray:9"));

  // Deleting w1/5 leaves w1/6 for RemoveProgram to take, so the single icon left shows that a
  // program's end clears what it did not delete itself.
  EXPECT_TRUE(shell.Tray(1, TrayRequest("delete", "w1", 5)));
  shell.RemoveProgram(1);
  ASSERT_EQ(shell.Icons().size(), 1u);
  EXPECT_EQ(shell.Icons()[0].handle, "w2");
  EXPECT_EQ(shell.TrayState(240)[0]["pid"].AsInt(), 2);
}

// The duration is in seconds, and the default 0 means the bubble does not expire by itself.
p::Notify Bubble(const char* clsid, uint32_t id, const char16_t* html, uint32_t duration = 0) {
  p::Notify n;
  n.clsid = clsid;
  n.id = id;
  n.sink = "s1";
  n.html = html;
  n.title = u"KivSVC";
  n.duration = duration;
  return n;
}

// A bubble is identified by program, class and number together. Time is passed in by the caller,
// so expiry is tested with computed times and no waiting.
TEST(TrayAndBubblesTest, BubblesReplaceTheirLikeExpireAndCloseOnTheirButtons) {
  using Clock = TrayAndBubbles::Clock;
  TrayAndBubbles shell;
  Clock::time_point now{};
  shell.Notify(1, Bubble("C1", 1, u"first <input type=button name='cmd:10' value='OK'>"), now);
  shell.Notify(1, Bubble("C1", 1, u"second <input type=button name='cmd:10' value='OK'>"), now);
  shell.Notify(2, Bubble("C1", 1, u"other program"), now);
  shell.Notify(1, Bubble("C1", 2, u"brief", 3), now);
  // Four calls leave three bubbles: the second call replaced the first, while program 2's bubble
  // with the same class and number stands apart.
  ASSERT_EQ(shell.Bubbles().size(), 3u) << "the same program, class and number replace the bubble";
  EXPECT_EQ(shell.Bubbles()[0].html.rfind("second", 0), 0u);

  shell.Expire(now + std::chrono::seconds(2));
  EXPECT_EQ(shell.Bubbles().size(), 3u);
  // The limit is inclusive: a bubble shown at 0 with duration 3 is still there at 2 and gone at
  // exactly 3.
  shell.Expire(now + std::chrono::seconds(3));
  EXPECT_EQ(shell.Bubbles().size(), 2u) << "a bubble with a duration goes when it has passed";

  EXPECT_FALSE(shell.Unnotify(1, "C1", 2)) << "gone already";
  EXPECT_FALSE(shell.Unnotify(3, "C1", 1)) << "another program's bubble is not removed";

  // The button, by its label or its command, sends the command to the sink and closes it.
  EXPECT_FALSE(shell.Tap("Cancel"));
  auto tap = shell.Tap("cmd:10");
  ASSERT_TRUE(tap);
  EXPECT_EQ(tap->handle, "s1");
  EXPECT_EQ(tap->message, static_cast<uint32_t>(kWmCommand));
  // The number after "cmd:" in the button's name becomes wParam.
  EXPECT_EQ(tap->wParam, 10u);
  ASSERT_EQ(shell.Bubbles().size(), 1u);
  EXPECT_EQ(shell.Bubbles()[0].pid, 2u);
  EXPECT_FALSE(shell.Tap("OK")) << "the button closed its bubble";

  EXPECT_TRUE(shell.Unnotify(2, "C1", 1));
  EXPECT_TRUE(shell.Bubbles().empty());
  shell.Notify(4, Bubble("C9", 1, u"x"), now);
  shell.RemoveProgram(4);
  EXPECT_TRUE(shell.Bubbles().empty());
}

// The shell lays out its own parts of the screen, and a touch there finds them: a tray icon
// before the clock, a bubble near the top with its buttons at its bottom right.
TEST(TrayAndBubblesTest, TouchesFindTheTrayIconsAndTheNewestBubblesButtons) {
  TrayAndBubbles shell;
  auto first = TrayRequest("add", "w1", 5), second = TrayRequest("add", "w2", 6);
  first.callback = 0x8001;
  second.callback = 0x8002;
  ASSERT_TRUE(shell.Tray(1, first));
  ASSERT_TRUE(shell.Tray(2, second));
  // 240 pixels wide: the clock takes the last 40, the icons 20 each before it.
  struct Case {
    const char* what;
    Point at;
    bool taken;
    uint32_t message;  // 0: none sent
  };
  // With two icons the tray spans 160 to 200 on a 240 pixel screen: x 165 falls in the first
  // icon's 160 to 180, x 190 in the second's 180 to 200, and x 220 in the clock.
  const Case onTray[] = {
      {"the first icon", {165, 12}, true, 0x8001}, {"the second icon", {190, 12}, true, 0x8002},
      {"the clock", {220, 12}, false, 0},          {"the title", {40, 12}, false, 0},
  };
  for (const Case& c : onTray) {
    bool taken = false;
    // TapAt reports two things: the command to send, if there is one, and through `taken` whether
    // the touch belonged to the shell at all. Covers must agree with `taken` for the same point.
    auto command = shell.TapAt(c.at, 240, &taken);
    EXPECT_EQ(taken, c.taken) << c.what;
    EXPECT_EQ(command ? command->message : 0u, c.message) << c.what;
    EXPECT_EQ(shell.Covers(c.at, 240), c.taken) << c.what;
  }
  using Clock = TrayAndBubbles::Clock;
  shell.Notify(1, Bubble("C1", 1, u"old <input type=button name='cmd:10' value='OK'>"), Clock::time_point{});
  shell.Notify(1, Bubble("C1", 2, u"new <input name='cmd:11' value='Close'><input name='cmd:12' value='Next'>"),
               Clock::time_point{});
  const JsonValue bubbles = shell.BubbleState(240);
  ASSERT_EQ(bubbles.Size(), 2u);
  EXPECT_EQ(bubbles[1]["body"].AsString(), "new ") << "the page shows the buttons below the body, not in it";
  // A rect holds x, y, width and height in that order. These references point into the `bubbles`
  // snapshot, so they stay valid after the tap below closes the bubble.
  const JsonValue& next = bubbles[1]["buttons"][1]["rect"];
  const JsonValue& close = bubbles[1]["buttons"][0]["rect"];
  EXPECT_LT(close[0].AsInt() + close[2].AsInt(), next[0].AsInt()) << "the buttons stand in a row, the last at the right";
  bool taken = false;
  // Text sends no command but still takes the touch, so the two results have to be checked
  // separately.
  EXPECT_FALSE(shell.TapAt(Point{20, 60}, 240, &taken)) << "the bubble's text sends nothing";
  EXPECT_TRUE(taken);
  auto command = shell.TapAt(Point{static_cast<int>(next[0].AsInt() + 4), static_cast<int>(next[1].AsInt() + 4)}, 240, &taken);
  ASSERT_TRUE(command) << "the newest bubble's button";
  EXPECT_EQ(command->wParam, 12u);
  EXPECT_EQ(shell.Bubbles().size(), 1u) << "the button closes its bubble";
  // The same point is touched again on purpose: the older bubble's single button now stands where
  // "Next" stood, so the command changes from 12 to 10.
  command = shell.TapAt(Point{static_cast<int>(next[0].AsInt() + 4), static_cast<int>(next[1].AsInt() + 4)}, 240, &taken);
  ASSERT_TRUE(command) << "the bubble under it shows now, its only button at the right end";
  EXPECT_EQ(command->wParam, 10u);
}

// The first callback carries out the shell's own steps and returns whether it did. The second
// sends a step to the program in front and returns that program's number, or 0 when there is none.
TEST(InputQueueTest, StepsGoOneAtATimeAndEachEndsByAnswerEndOrTimeout) {
  using Step = InputQueue::Step;
  std::vector<std::pair<uint32_t, uint64_t>> sent;  // key, seq
  ProcessId front = 7;
  InputQueue queue([](const Step& s) { return s.kind == Step::Kind::kTap && s.text == u"tray:1"; },
                   [&](const Step& s, uint64_t seq) {
                     if (front != 0) sent.push_back({s.key, seq});
                     return front;
                   });
  std::vector<std::string> done;
  auto job = [&](std::vector<Step> steps, std::string name) {
    // The name is captured by value because the completion may run long after `job` has returned;
    // `done` outlives the queue's use of it and is captured by reference.
    queue.Add(std::move(steps), [&done, name](bool matched) { done.push_back(name + (matched ? " matched" : " unmatched")); });
  };
  job({Step::Key(1), Step::Key(2)}, "a");
  job({Step::Key(3)}, "b");
  ASSERT_EQ(sent.size(), 1u) << "the second step waits for the first one's answer";
  // An answer counts only when program and sequence number both match the step in flight.
  // Otherwise a late answer to an earlier step could complete the wrong one.
  queue.Answered(7, sent[0].second + 1, true);
  queue.Answered(8, sent[0].second, true);
  EXPECT_EQ(sent.size(), 1u) << "an answer for another step or from another program is not it";
  queue.Answered(7, sent[0].second, true);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[1].first, 2u);
  queue.Answered(7, sent[1].second, false);
  EXPECT_EQ(done, std::vector<std::string>({"a unmatched"})) << "one unmatched step makes the job unmatched";
  // Finishing job "a" sends the first step of "b" within the same call, so the third entry is
  // already there.
  ASSERT_EQ(sent.size(), 3u);
  // The program ended while it had the step: the step acted (a menu's Exit).
  queue.Ended(7);
  EXPECT_EQ(done.back(), "b matched");

  // A step nobody answers counts as unmatched once its time is up.
  job({Step::Key(4)}, "c");
  // The step was sent just now, so this check must leave it waiting; the next one passes a time
  // beyond the limit instead of sleeping.
  queue.CheckTimeout(InputQueue::Clock::now());
  EXPECT_EQ(done.size(), 2u);
  queue.CheckTimeout(InputQueue::Clock::now() + InputQueue::kStepTimeout + std::chrono::seconds(1));
  EXPECT_EQ(done.back(), "c unmatched");

  // The shell's own taps need no program; with no program in front a step is unmatched.
  front = 0;
  job({Step::Tap(u"tray:1")}, "d");
  job({Step::Key(5)}, "e");
  // "d" and "e" finish inside Add itself, with no answer or timeout. Each job reports exactly
  // once, in the order added.
  EXPECT_EQ(done, std::vector<std::string>({"a unmatched", "b matched", "c unmatched", "d matched", "e unmatched"}));
}

TEST(ShellProtocolTest, MessagesTravelWithTheirNamesAndTypedFields) {
  // The values sit at the edges: the largest 32-bit unsigned number must not turn negative, and a
  // negative lParam must keep its sign.
  p::Post post{"1a2b", 0x111, 0xFFFFFFFFu, -5};
  JsonValue wire = protocol::Encode(post);
  EXPECT_EQ(protocol::NameOf(wire), "post");
  // Going through Serialize and Parse tests the text that travels, not just the value in memory.
  auto back = protocol::Decode<p::Post>(*JsonValue::Parse(wire.Serialize()));
  EXPECT_EQ(back.handle, "1a2b");
  EXPECT_EQ(back.message, 0x111u);
  EXPECT_EQ(back.wParam, 0xFFFFFFFFu);
  EXPECT_EQ(back.lParam, -5);

  // Absent optional fields stay absent; a field of the wrong type keeps its default.
  p::Tray tray;
  tray.action = "modify";
  wire = protocol::Encode(tray);
  // An unset field is left out of the message altogether, which lets the receiver tell "not given"
  // from "empty".
  EXPECT_FALSE(wire.Has("tip"));
  EXPECT_FALSE(protocol::Decode<p::Tray>(wire).callback);
  auto watch = protocol::Decode<p::Watch>(*JsonValue::Parse(R"({"op":"watch","mask":"x","recursive":1})"));
  // The text "x" is no number, so the mask falls back to 0 while the rest of the message is still
  // decoded.
  EXPECT_EQ(watch.mask, 0u);
  EXPECT_TRUE(watch.recursive);

  // An answer carries the request's number.
  JsonValue answer = protocol::EncodeAnswer(protocol::Ok{true}, JsonValue(42));
  EXPECT_TRUE(protocol::IsAnswer(answer));
  EXPECT_EQ(answer["seq"].AsInt(), 42);
  EXPECT_TRUE(protocol::Decode<protocol::Ok>(answer).ok);
}

}  // namespace
}  // namespace handset::shell
