// The update journal's reader: only a whole journal of plain names, kvcon.inf last, is
// ever acted on, since recovery puts files back and removes files by the names it reads;
// and the applier's replacement through it, whole or not at all whichever host call fails.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "CUpdateJournal.h"
#include "FaultLoop.h"
#include "TestFiles.h"
#include "handset/FileStore.h"
#include "handset/Text.h"

namespace {

namespace fs = std::filesystem;
namespace faults = handset::faults;

TEST(UpdateJournalTest, OnlyAWholeJournalOfPlainNamesIsRead) {
  const std::string head = "KVJOURNAL 1\nversion 2.0\n";
  const std::string conf = "file 420 0a1b2c3d 1 kvcon.inf\n";
  const std::string file = "file 12 cbf43926 1 Kiv CE.exe\n";
  struct Case {
    const char* what;
    std::string text;
    bool read;
  };
  const Case cases[] = {
      {"a file and the configuration", head + file + "file 5 00000000 0 a b.dat\n" + conf + "end\n", true},
      {"the configuration alone", head + conf + "end\n", true},
      {"no end: cut short", head + file + conf, false},
      {"lines after the end", head + file + conf + "end\nfile 1 00000000 0 x\n", false},
      {"no configuration", head + file + "end\n", false},
      {"the configuration not last", head + conf + file + "end\n", false},
      {"a name that climbs out", head + "file 1 00000000 1 ..\\KivCE.exe\n" + conf + "end\n", false},
      {"a name with a folder", head + "file 1 00000000 1 Windows\\coredll.dll\n" + conf + "end\n", false},
      {"the update folder as a file", head + "file 1 00000000 0 UPDATE\n" + conf + "end\n", false},
      {"a CRC in capitals", head + "file 12 CBF43926 1 a.dat\n" + conf + "end\n", false},
      {"a kept flag that is not 0 or 1", head + "file 12 cbf43926 2 a.dat\n" + conf + "end\n", false},
      {"a size that is not a number", head + "file -1 cbf43926 1 a.dat\n" + conf + "end\n", false},
      {"no version", std::string("KVJOURNAL 1\n") + conf + "end\n", false},
      {"another format", "KVJOURNAL 2\nversion 2.0\n" + conf + "end\n", false},
      {"an empty name", head + "file 1 00000000 0 \n" + conf + "end\n", false},
  };
  for (const Case& c : cases) {
    CUpdateJournal journal(u"\\Program Files\\Tarvel\\Sentrix\\");
    EXPECT_EQ(journal.Parse(c.text), c.read) << c.what;
  }
  CUpdateJournal journal(u"\\P\\");
  ASSERT_TRUE(journal.Parse(head + file + conf + "end\n"));
  ASSERT_EQ(journal.Count(), 2u);
  EXPECT_EQ(journal.Source(0), u"\\P\\Update\\Kiv CE.exe");
  EXPECT_EQ(journal.Destination(1), u"\\P\\kvcon.inf");
}

// The applier's replacement as it runs it: the folder for the copies, the copies and the
// journal, each file of the set copied over the installed one with kvcon.inf last, and on
// the first failure the roll-back; the recovery at the next start finishes what a failure
// left. Each host call failing in turn leaves the installed files all old or all new (or a
// journal that the next start finishes), and no journal that would refuse the next update:
// also in a roll-back, forced by an installed file that cannot be replaced.
TEST(UpdateJournalTest, TheReplacementGoesInWholeOrNotAtAllWhicheverHostCallFails) {
  const fs::path root = handset::testing::MakeTempDir("journal");
  const std::u16string folder = handset::Utf8ToUtf16(root.string()) + u"/";
  const std::vector<std::string> names = {"a.dat", "b.dat", "c.dat"};  // c.dat is new
  const std::vector<std::string> installedNames = {"a.dat", "b.dat", "kvcon.inf"};
  auto install = [&](bool readOnlyB) {
    handset::SetFileAttributes(folder + u"b.dat", handset::kAttrNormal);
    handset::testing::RemoveTree(root);
    fs::create_directories(root / "Update");
    for (const std::string& name : installedNames) {
      handset::testing::WriteBytes(root / name, handset::testing::Bytes("old " + name));
    }
    for (const char* name : {"a.dat", "b.dat", "c.dat", "kvcon.inf"}) {
      handset::testing::WriteBytes(root / "Update" / name, handset::testing::Bytes(std::string("new ") + name));
    }
    if (readOnlyB) {
      ASSERT_TRUE(handset::SetFileAttributes(folder + u"b.dat", handset::kAttrReadOnly));
    }
  };
  // "old", "new", or where they are mixed.
  auto installed = [&] {
    const bool added = fs::exists(root / "c.dat");
    const std::string state = added ? "new" : "old";
    for (const std::string& name : installedNames) {
      if (handset::testing::ReadWhole(root / name) != state + " " + name) return "mixed at " + name;
    }
    if (added && handset::testing::ReadWhole(root / "c.dat") != "new c.dat") return std::string("mixed at c.dat");
    return state;
  };
  const faults::HostCall calls[] = {
      faults::HostCall::kHostOpen,  faults::HostCall::kHostRead,   faults::HostCall::kHostWrite,
      faults::HostCall::kHostFsync, faults::HostCall::kHostClose,  faults::HostCall::kHostRename,
      faults::HostCall::kHostUnlink, faults::HostCall::kHostMkdir,
  };
  for (bool readOnlyB : {false, true}) {
    for (faults::HostCall call : calls) {
      const std::string what = std::string(faults::HostCallName(call)) + (readOnlyB ? " in a roll-back" : "");
      const uint32_t runs = handset::testing::FailEachCallInTurn(call, [&](uint32_t n) {
        {
          faults::Pause sound;
          install(readOnlyB);
        }
        bool applied = false;
        CUpdateJournal journal(folder);
        if (journal.Prepare() && journal.Begin(names, 2, 0)) {
          applied = true;
          for (size_t i = 0; applied && i < journal.Count(); ++i) {
            if (!handset::CopyFile(journal.Source(i), journal.Destination(i), false)) applied = false;
          }
          if (applied) {
            journal.Finish();
          } else {
            journal.RollBack();
          }
        }
        faults::Pause sound;
        EXPECT_FALSE(readOnlyB && applied) << what << " " << n;
        // A roll-back that could not end keeps its journal for the next start.
        if (!CUpdateJournal::Pending(folder)) {
          EXPECT_EQ(installed(), applied ? "new" : "old") << what << " " << n;
        }
        // The next start finds nothing it cannot finish, and leaves the files as they were.
        EXPECT_NE(CUpdateJournal::Recover(folder), JournalRecovery::kFailed) << what << " " << n;
        EXPECT_FALSE(CUpdateJournal::Pending(folder)) << what << " " << n;
        EXPECT_EQ(installed(), applied ? "new" : "old") << what << " after recovery " << n;
        EXPECT_FALSE(fs::exists(root / "Update/Replaced")) << what << " " << n;
      });
      EXPECT_GT(runs, 0u) << what;
      if (HasFailure()) break;
    }
  }
  handset::SetFileAttributes(folder + u"b.dat", handset::kAttrNormal);
  handset::testing::RemoveTree(root);
}

}  // namespace
