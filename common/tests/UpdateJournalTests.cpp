// The update journal's reader: only a whole journal of plain names, kvcon.inf last, is
// ever acted on, since recovery puts files back and removes files by the names it reads.
#include <gtest/gtest.h>

#include <string>

#include "CUpdateJournal.h"

namespace {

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

}  // namespace
