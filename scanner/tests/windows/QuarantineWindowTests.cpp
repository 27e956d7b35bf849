// The quarantine's window driven in-process: its rows, newest first; Restore with the
// question when a file of that name is there; Delete and Delete all after their questions;
// a damaged entry that is never restored; and the log of each.
#include "CQuarantine.h"
#include "QuarantineWindow.h"
#include "ScannerCommands.h"
#include "ScannerWindowFixture.h"
#include "handset/FileStore.h"

namespace scannertest {
namespace {

namespace fs = std::filesystem;

// The tests fill the application's quarantine directly, without a scan, then drive its window by
// commands and check four things: the rows, the boxes shown, the files in the store and the log.
// Start must come first because the helpers use the running application's quarantine and main
// list. Entries are taken before the window is opened, so their order of taking fixes the order of
// the rows. A BoxAnswerer has to exist before the command that raises a box; it supplies the
// answers in turn, 1 for Yes or OK and 2 for No, and keeps what was shown.
class QuarantineWindowTest : public ScannerWindowTest {
 protected:
  // Plants `bytes` at `rel` below the store and moves the file into the quarantine.
  void Quarantined(const std::string& rel, const std::vector<uint8_t>& bytes, const std::u16string& virus) {
    Plant(rel, bytes);
    // The store's relative name becomes a device path: "Windows/c.exe" turns into
    // "\Windows\c.exe".
    std::u16string path = u"\\" + handset::Utf8ToUtf16(rel);
    for (char16_t& c : path) c = c == u'/' ? u'\\' : c;
    handset::FileId id;
    {
      // The stream lives only in this block, so the helper no longer holds the file open when Take
      // moves it. A failed ASSERT leaves just this helper, not the calling test.
      auto stream = handset::Stream::Open(path, u"rb");
      ASSERT_NE(stream, nullptr);
      id = stream->Id();
    }
    QuarantineOutcome outcome = CKivCEApp::Get().quarantine->Take(path, id, virus, QuarantineLimit());
    ASSERT_EQ(outcome.result, QuarantineTake::kTaken);
  }
  handset::WindowHandle Open() {
    handset::SendMessage(CKivCEApp::Get().mainList, handset::kWmChar, u'7', 0);
    handset::WindowHandle window = CKivCEApp::Get().quarantineWindow;
    // An ASSERT needs a function that returns void, so this check is an EXPECT and the callers
    // assert the handle again before using it.
    EXPECT_NE(window, nullptr);
    return window;
  }
  std::vector<std::u16string> Shown(handset::WindowHandle window) {
    // Two columns are joined, the file name and the virus name. The date in the third is left out
    // because it depends on when the test runs.
    return Rows(handset::GetDlgItem(window, ctl::kQuarantineList), 2);
  }
  // Selects the row whose file name is `name`.
  void Select(handset::WindowHandle window, const std::u16string& name) {
    handset::WindowHandle list = handset::GetDlgItem(window, ctl::kQuarantineList);
    for (int i = 0; i < handset::ListViewGetItemCount(list); ++i) {
      if (handset::ListViewGetItemText(list, i, 0) == name) {
        // Selection and focus are set together, as a user's move to the row would do.
        handset::ListViewSetItemState(list, i, handset::kLvisSelected | handset::kLvisFocused,
                                      handset::kLvisSelected | handset::kLvisFocused);
        return;
      }
    }
    // A missing row fails the test without ending it; the selection then stays where it was.
    ADD_FAILURE() << "no row " << handset::Utf16ToUtf8(name);
  }
  std::vector<uint8_t> Read(const std::string& rel) { return Bytes(handset::testing::ReadWhole(Store() / rel)); }
};

TEST_F(QuarantineWindowTest, RowsAreNewestFirstAndRestoreAsksBeforeReplacing) {
  Start();
  // old.exe is taken first, so new.exe, taken last, must be row 0.
  Quarantined("My Documents/old.exe", virusA_, u"Worm.Cabir.a");
  Quarantined("My Documents/new.exe", virusB_, u"Trojan.Skuller.b");
  handset::WindowHandle window = Open();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(Shown(window), (std::vector<std::u16string>{u"new.exe|Trojan.Skuller.b", u"old.exe|Worm.Cabir.a"}));
  const std::u16string date = handset::ListViewGetItemText(handset::GetDlgItem(window, ctl::kQuarantineList), 0, 2);
  EXPECT_EQ(date.size(), 16u);  // "2027-01-03 05:29"
  // The quarantine's own list is newest first as well, so its entry 0 belongs to row 0.
  EXPECT_EQ(date, QuarantineRowDate(CKivCEApp::Get().quarantine->List()[0]));

  // The left soft key restores the selected (first) row.
  {
    // Nothing is at the old path, so the single box is the report of success and not a question.
    BoxAnswerer answers({1});
    Command(window, cmd::kQuarantineRestore);
    ASSERT_EQ(answers.Seen().size(), 1u);
    EXPECT_EQ(answers.Seen()[0].text, u"The file was put back as \\My Documents\\new.exe.");
  }
  // The restored bytes must equal the planted ones, whatever form the entry had in the quarantine.
  EXPECT_EQ(Read("My Documents/new.exe"), virusB_);
  EXPECT_EQ(Shown(window), (std::vector<std::u16string>{u"old.exe|Worm.Cabir.a"}));

  // A file of that name is there now: No keeps both as they are, Yes replaces it.
  Plant("My Documents/old.exe", Bytes("mine"));
  {
    BoxAnswerer answers({2});
    Command(window, cmd::kQuarantineRestore);
    ASSERT_EQ(answers.Seen().size(), 1u);
    EXPECT_EQ(answers.Seen()[0].text,
              u"There is a file \\My Documents\\old.exe now. Replace it with the one from the quarantine?");
  }
  EXPECT_EQ(Read("My Documents/old.exe"), Bytes("mine"));
  EXPECT_EQ(Shown(window).size(), 1u);
  {
    // Two answers are needed here: one for the question and one for the box that follows it.
    BoxAnswerer answers({1, 1});
    Command(window, cmd::kQuarantineRestore);
    EXPECT_EQ(answers.Seen().size(), 2u);
  }
  EXPECT_EQ(Read("My Documents/old.exe"), virusA_);
  EXPECT_TRUE(Shown(window).empty());
  // The restore answered with No leaves no entry. The moves into the quarantine are absent too,
  // since the helper calls Take itself and no scan logs them.
  EXPECT_EQ(LogEvents(), (std::vector<std::u16string>{u"Restored from the quarantine,\\My Documents\\new.exe",
                                                      u"Restored from the quarantine,\\My Documents\\old.exe"}));
  // With nothing left, Restore does nothing.
  BoxAnswerer none({});
  Command(window, cmd::kQuarantineRestore);
  EXPECT_TRUE(none.Seen().empty());
}

TEST_F(QuarantineWindowTest, DeleteAndDeleteAllAskFirstAndLogEachEntry) {
  Start();
  Quarantined("My Documents/a.exe", virusA_, u"Worm.Cabir.a");
  Quarantined("My Documents/b.exe", virusB_, u"Trojan.Skuller.b");
  Quarantined("Windows/c.exe", virusA_, u"Worm.Cabir.a");
  handset::WindowHandle window = Open();
  ASSERT_NE(window, nullptr);
  // The rows are c, b, a. Picking the middle one shows that Delete follows the selection and not
  // simply the first row.
  Select(window, u"b.exe");
  {
    BoxAnswerer answers({2});
    Command(window, cmd::kQuarantineDelete);
    ASSERT_EQ(answers.Seen().size(), 1u);
    EXPECT_EQ(answers.Seen()[0].text, u"Delete b.exe from the quarantine for good?");
  }
  EXPECT_EQ(Shown(window).size(), 3u);
  {
    BoxAnswerer answers({1});
    Command(window, cmd::kQuarantineDelete);
  }
  // The remaining rows keep their order, and the deleted file does not return to its folder.
  EXPECT_EQ(Shown(window), (std::vector<std::u16string>{u"c.exe|Worm.Cabir.a", u"a.exe|Worm.Cabir.a"}));
  EXPECT_FALSE(InStore("My Documents/b.exe"));
  {
    BoxAnswerer answers({2});
    Command(window, cmd::kQuarantineDeleteAll);
    ASSERT_EQ(answers.Seen().size(), 1u);
    // The count is of the entries left now: three were taken and one is deleted, so 2.
    EXPECT_EQ(answers.Seen()[0].text, u"Delete all 2 entries from the quarantine for good?");
  }
  EXPECT_EQ(Shown(window).size(), 2u);
  {
    BoxAnswerer answers({1});
    Command(window, cmd::kQuarantineDeleteAll);
  }
  EXPECT_TRUE(Shown(window).empty());
  // The quarantine itself is asked too, since an empty list on screen would not prove that the
  // entries are gone.
  EXPECT_TRUE(CKivCEApp::Get().quarantine->List().empty());
  // Delete all writes one line for each entry, newest first, so c.exe comes before a.exe. The two
  // refused deletions add nothing.
  EXPECT_EQ(LogEvents(), (std::vector<std::u16string>{u"Deleted from the quarantine,\\My Documents\\b.exe",
                                                      u"Deleted from the quarantine,\\Windows\\c.exe",
                                                      u"Deleted from the quarantine,\\My Documents\\a.exe"}));
  // Back closes the window.
  Command(window, cmd::kQuarantineBack);
  EXPECT_FALSE(handset::IsWindow(window));
}

TEST_F(QuarantineWindowTest, ADamagedEntryShowsAsSuchAndIsNeverRestored) {
  Start();
  Quarantined("My Documents/game.exe", virusA_, u"Worm.Cabir.a");
  fs::path stored = ProgramDir() / "Quarantine" / "00000001.kvd";
  // Cutting off the last byte is enough to damage the entry. It is done before the window opens,
  // so the first listing already has to notice it.
  fs::resize_file(stored, fs::file_size(stored) - 1);
  handset::WindowHandle window = Open();
  ASSERT_NE(window, nullptr);
  // The file name is still shown, while the damage text takes the place of the virus name.
  EXPECT_EQ(Shown(window), (std::vector<std::u16string>{u"game.exe|Damaged entry"}));
  {
    BoxAnswerer answers({1});
    Command(window, cmd::kQuarantineRestore);
    ASSERT_EQ(answers.Seen().size(), 1u);
    EXPECT_EQ(answers.Seen()[0].text, u"This entry is damaged and cannot be restored.");
  }
  // The refusal must leave no partly written file at the old path, and no log entry.
  EXPECT_FALSE(InStore("My Documents/game.exe"));
  EXPECT_TRUE(LogEvents().empty());
  // It can still be deleted.
  {
    BoxAnswerer answers({1});
    Command(window, cmd::kQuarantineDelete);
  }
  EXPECT_TRUE(Shown(window).empty());
}

}  // namespace
}  // namespace scannertest
