// kvscan and kvsig as built, run against real trees and databases.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ArchiveFiles.h"
#include "HostTool.h"
namespace fs = std::filesystem;

namespace {

using handset::testing::RemoveTree;

struct Outcome {
  int status;
  std::string out;
  std::string err;
};

// Commands go through a shell, so names with blanks, quotes or control bytes have to be quoted to
// arrive unchanged.
std::string Quote(const std::string& s) { return handset::testing::ShellQuote(s); }

std::string Slurp(const fs::path& p) { return handset::testing::ReadWhole(p); }

// getline drops the newline and adds no empty line after the last one, so the size of the result
// is the number of lines printed. Blank lines in between are kept.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Gives each test a temporary folder of its own with a database that kvsig builds from three
// samples, and a small tree in which those samples are planted. The tools run as processes inside
// that folder, so paths in commands and in expected output are relative to it.
class KvscanTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = handset::testing::MakeTempDir("kvscan");
    fs::create_directories(dir_ / "samples");
    // Program-like samples: a shared header, then bytes of their own.
    std::string header(1024, 'H');
    // Two bytes replace two bytes, so the header keeps its length of 1024.
    header.replace(0, 2, "MZ");
    // The order matters: it fixes the signature numbers that the JSON tests expect, 0 for Cabir, 1
    // for Skuller and 2 for Tiny. The first two share the header and differ after it; the third
    // has 90 bytes and no header.
    samples_ = {{"Worm.Cabir.a", header + Noise(4000, 1)},
                {"Trojan.Skuller.b", header + Noise(20000, 2)},
                {"Virus.Tiny.c", Noise(90, 3)}};
    std::string args;
    // Each sample is stored under its virus name and passed to kvsig as one quoted NAME=FILE
    // argument.
    for (auto& [name, bytes] : samples_) {
      Put("samples/" + name, bytes);
      args += ' ';
      args += Quote(name + "=" + (dir_ / "samples" / name).string());
    }
    // The 500 filler signatures and the 3 samples make the 503 that the summary and kvsig's list
    // are checked against.
    Outcome built = Run(Tool("kvsig") + " build --out " + Quote((dir_ / "db").string()) +
                        " --filler 500 --seed 9" + args);
    // An ASSERT leaves only the function it stands in, which is why the derived fixture asks
    // HasFatalFailure after calling this SetUp.
    ASSERT_EQ(built.status, 0) << built.err;

    // Seven files in all, three of them infected. Adding one here changes the counts that several
    // tests expect.
    Put("tree/a/cabir.sis", samples_[0].second);
    Put("tree/a/b/c/skuller.exe", samples_[1].second);
    Put("tree/tiny.com", samples_[2].second);
    Put("tree/a/same-header.exe", header + Noise(4000, 7));  // shares only the header
    // An empty file and one of two bytes are shorter than a usable sample; they must be scanned
    // and counted without an error.
    Put("tree/a/b/empty", "");
    Put("tree/a/b/small", "xy");
    Put("tree/with space/clean.txt", Noise(5000, 8));
    // The paths that must still exist after a plain scan and must be gone after a delete.
    infected_ = {"tree/a/cabir.sis", "tree/a/b/c/skuller.exe", "tree/tiny.com"};
  }
  void TearDown() override { RemoveTree(dir_); }

  static std::string Noise(size_t n, uint32_t seed) {
    std::vector<uint8_t> bytes = handset::testing::RandomBytes(n, seed);
    return std::string(bytes.begin(), bytes.end());
  }
  // Writes a file below the test's folder, making parent folders and replacing earlier content.
  // The stream is a temporary that closes at the end of the statement, so the bytes are on disk
  // before a tool runs.
  void Put(const std::string& rel, const std::string& bytes) {
    fs::create_directories((dir_ / rel).parent_path());
    std::ofstream(dir_ / rel, std::ios::binary) << bytes;
  }
  static std::string Tool(const char* name) { return handset::testing::ToolPath(name); }
  Outcome Run(const std::string& command) {
    handset::testing::ToolResult r = handset::testing::RunShell(command, dir_);
    return {r.exitCode, r.out, r.err};
  }
  // "db" is relative because Run starts the command in dir_, where SetUp put the database.
  Outcome Scan(const std::string& options) { return Run(Tool("kvscan") + " --db db " + options); }
  static std::vector<std::string> Found(const std::string& out) {
    std::vector<std::string> found;
    for (const std::string& l : Lines(out)) {
      // " FOUND" has six characters. The size test keeps the start position valid for shorter
      // lines and demands some text before the word.
      if (l.size() > 6 && l.compare(l.size() - 6, 6, " FOUND") == 0) found.push_back(l);
    }
    return found;
  }

  fs::path dir_;
  std::vector<std::pair<std::string, std::string>> samples_;
  std::vector<std::string> infected_;
};

// Checks the basic run: three finds with their names, counts that fit the planted tree, nothing on
// standard error and files left in place by the default action.
TEST_F(KvscanTest, ReportsExactlyThePlantedFilesWithTheirNames) {
  Outcome r = Scan("tree");
  EXPECT_EQ(r.status, 1) << r.err;
  std::vector<std::string> found = Found(r.out);
  // Sorted, since this test is about which files are found. The comparison between thread counts
  // below uses the lines unsorted.
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, (std::vector<std::string>{"tree/a/b/c/skuller.exe: Trojan.Skuller.b FOUND",
                                             "tree/a/cabir.sis: Worm.Cabir.a FOUND",
                                             "tree/tiny.com: Virus.Tiny.c FOUND"}));
  EXPECT_NE(r.out.find("SCAN SUMMARY"), std::string::npos);
  EXPECT_NE(r.out.find("Known viruses: 503\n"), std::string::npos);
  EXPECT_NE(r.out.find("Scanned files: 7\n"), std::string::npos);
  EXPECT_NE(r.out.find("Infected files: 3\n"), std::string::npos);
  EXPECT_EQ(r.err, "");
  for (const std::string& f : infected_) EXPECT_TRUE(fs::exists(dir_ / f)) << f;  // ignore

  // More threads give the same lines in the same order.
  for (const char* jobs : {"--jobs 4", "-j 0", "--jobs=16"}) {
    Outcome parallel = Scan(std::string(jobs) + " tree");
    EXPECT_EQ(parallel.status, 1) << jobs;
    // Found keeps the order of the output, so a find reported out of turn on several threads fails
    // here.
    EXPECT_EQ(Found(parallel.out), Found(r.out)) << jobs;
    EXPECT_NE(parallel.out.find("Scanned files: 7\n"), std::string::npos) << jobs;
  }
}

// Compares the whole output of one thread with that of several, on a folder wide enough to be
// split and a chain twelve levels deep.
TEST_F(KvscanTest, ThreadsKeepTheWalkOrderOnWideAndDeepTrees) {
  // A wide folder (several chunks of files), nested folders and detections spread over both.
  for (int i = 0; i < 150; ++i) {
    std::string name = "big/wide/f" + std::to_string(i);
    // i % 37 == 5 holds for 5, 42, 79 and 116, which gives four finds. i % 3 picks samples 2, 0, 1
    // and 2 for them, so neighbouring finds have different names.
    Put(name, i % 37 == 5 ? samples_[i % 3].second : Noise(100 + i, 100 + i));
  }
  std::string deep = "big";
  for (int level = 0; level < 12; ++level) {
    deep += "/l" + std::to_string(level);
    // level % 4 == 1 holds at levels 1, 5 and 9, which gives three finds in the nested folders.
    Put(deep + "/x", level % 4 == 1 ? samples_[2].second : Noise(50, level));
    Put(deep + "/y", Noise(70, level + 50));
  }
  Outcome one = Scan("--jobs 1 big");
  ASSERT_EQ(one.status, 1) << one.err;
  // Four from the wide folder and three from the nested ones. The check makes sure there are finds
  // whose order can be compared.
  EXPECT_EQ(Found(one.out).size(), 4u + 3u);
  for (const char* jobs : {"--jobs 2", "--jobs 7", "--jobs 32"}) {
    Outcome many = Scan(std::string(jobs) + " big");
    EXPECT_EQ(many.status, 1) << jobs;
    // The text is cut before "Time:", as the duration differs between runs. Everything ahead of
    // it, including the counts, must be identical.
    EXPECT_EQ(many.out.substr(0, many.out.find("Time:")), one.out.substr(0, one.out.find("Time:"))) << jobs;
  }
}

// The walk's order is part of the output: entries by name without regard to case (the
// exact name breaking ties), folders entered where they sort, on every number of threads.
TEST_F(KvscanTest, DetectionsComeInTheWalkOrderOnEveryNumberOfThreads) {
  // The files are created in an order unlike the expected one, so the result cannot be right by
  // following creation order.
  const char* planted[] = {"order/B.exe", "order/a/Z.exe", "order/a/b.exe", "order/A.exe",
                           "order/c10.exe", "order/c9.exe", "order/\xc3\xa9t\xc3\xa9.exe",
                           "order/_x.exe", "order/a0/deep/x.exe"};
  // The three samples take turns over the nine files, so every planted file is a find.
  for (size_t i = 0; i < std::size(planted); ++i) Put(planted[i], samples_[i % 3].second);
  Put("order/a/clean.txt", Noise(300, 77));
  // Folder a comes before A.exe because the shorter name is a prefix, and A.exe before a0 because
  // "." sorts below "0". c10 precedes c9 since characters are compared, not numbers. _x comes
  // after the letters, which shows that case is folded to upper case: "_" lies above "Z" but below
  // "a".
  const std::vector<std::string> expected = {
      "order/a/b.exe", "order/a/Z.exe", "order/A.exe", "order/a0/deep/x.exe", "order/B.exe",
      "order/c10.exe", "order/c9.exe", "order/_x.exe", "order/\xc3\xa9t\xc3\xa9.exe"};
  for (const char* jobs : {"--jobs 1", "--jobs 3", "--jobs 16"}) {
    Outcome r = Scan(std::string(jobs) + " order");
    EXPECT_EQ(r.status, 1) << jobs << r.err;
    std::vector<std::string> found;
    for (const std::string& line : Found(r.out)) {
      // Cuts the path out of "PATH: NAME FOUND" by taking the text from "order/" up to the next
      // colon and space.
      size_t at = line.find("order/");
      found.push_back(line.substr(at, line.find(": ", at) - at));
    }
    EXPECT_EQ(found, expected) << jobs;
  }
}

// A path past the limit must be an error of its own and must not stop the scan of a file beside
// it.
TEST_F(KvscanTest, PathsTooLongForTheHandsetAreErrors) {
  // Each level adds 31 characters until the path, with the temporary folder in front, has at least
  // 300. That is well past the 260 at which kvscan gives up, while near.exe stays directly below
  // the root.
  std::string deep = "long";
  while ((dir_ / deep).string().size() < 300) deep += "/" + std::string(30, 'd');
  Put(deep + "/far.exe", samples_[0].second);
  Put("long/near.exe", samples_[0].second);
  for (const char* jobs : {"--jobs 1", "--jobs 4"}) {
    // The root is absolute because the loop above measured the length with dir_ included; a
    // relative root would give shorter paths.
    Outcome r = Run(Tool("kvscan") + " --db db " + jobs + " " + Quote((dir_ / "long").string()));
    // near.exe is a find, yet the status is 2, since an error outranks it.
    EXPECT_EQ(r.status, 2) << jobs;
    EXPECT_NE(r.err.find("path too long"), std::string::npos) << jobs << r.err;
    // An ASSERT, because the next line reads element 0.
    ASSERT_EQ(Found(r.out).size(), 1u) << jobs;
    EXPECT_NE(Found(r.out)[0].find("/long/near.exe: Worm.Cabir.a FOUND"), std::string::npos) << jobs;
  }
}

// Compares the set of files before and after, which catches an infected file left behind as well
// as a clean one removed.
TEST_F(KvscanTest, DeleteRemovesExactlyTheDetections) {
  std::set<std::string> before;
  for (auto& e : fs::recursive_directory_iterator(dir_ / "tree")) {
    // Paths are taken relative to dir_ so that they have the form used in infected_.
    if (e.is_regular_file()) before.insert(fs::relative(e.path(), dir_).string());
  }
  Outcome r = Scan("--action delete --jobs 3 tree");
  EXPECT_EQ(r.status, 1) << r.err;
  // The outcome must directly follow its find even with three threads; both lines come from the
  // same Found call.
  EXPECT_NE(r.out.find("tree/tiny.com: Virus.Tiny.c FOUND\ntree/tiny.com: Removed.\n"), std::string::npos) << r.out;
  std::set<std::string> after;
  for (auto& e : fs::recursive_directory_iterator(dir_ / "tree")) {
    if (e.is_regular_file()) after.insert(fs::relative(e.path(), dir_).string());
  }
  std::set<std::string> expected = before;
  for (const std::string& f : infected_) expected.erase(f);
  EXPECT_EQ(after, expected);
  // A second scan returns 0 and finds nothing, so the deleted files are gone for the scanner too.
  Outcome again = Scan("tree");
  EXPECT_EQ(again.status, 0) << again.out;
  EXPECT_TRUE(Found(again.out).empty());
}

// Runs one command per way to end and checks its status and message. The two kvsig verify rows use
// the same damaged folder as kvscan.
TEST_F(KvscanTest, ExitStatusAndMessages) {
  fs::create_directories(dir_ / "damaged");
  std::string sigs = Slurp(dir_ / "db/TarvelDb.dat");
  // XOR with 1 changes the byte whatever its value was, so the copy surely differs from the intact
  // file in one bit.
  sigs[40] ^= 1;
  std::ofstream(dir_ / "damaged/TarvelDb.dat", std::ios::binary) << sigs;
  // The name table is copied intact, so the signature table alone is what fails.
  fs::copy_file(dir_ / "db/TarvelDbInfo.dat", dir_ / "damaged/TarvelDbInfo.dat");
  // An empty folder leads to the message for a missing database, as opposed to a damaged one.
  fs::create_directories(dir_ / "nodb");

  struct Case {
    const char* what;
    std::string command;
    int status;
    const char* err;  // part of standard error, or "" for none
  } cases[] = {
      {"clean tree", Tool("kvscan") + " --db db 'tree/with space'", 0, ""},
      {"detections", Tool("kvscan") + " --db db tree/tiny.com", 1, ""},
      {"no database", Tool("kvscan") + " --db nodb tree", 2, "no database"},
      {"damaged database", Tool("kvscan") + " --db damaged tree", 2, "damaged database"},
      {"unreadable argument", Tool("kvscan") + " --db db tree/tiny.com missing", 2, "missing: no such file"},
      {"unknown option", Tool("kvscan") + " --db db --frobnicate tree", 2, "unknown option"},
      {"bad action", Tool("kvscan") + " --db db --action purge tree", 2, "unknown action"},
      {"no path", Tool("kvscan") + " --db db", 2, "no PATH"},
      {"kvsig verify intact", Tool("kvsig") + " verify db", 0, ""},
      {"kvsig verify damaged", Tool("kvsig") + " verify damaged", 1, ""},
      {"kvsig build with a tiny sample", Tool("kvsig") + " build --out x A.b.c=tree/a/b/small", 2, "shorter than 4 bytes"},
  };
  for (const Case& c : cases) {
    Outcome r = Run(c.command);
    EXPECT_EQ(r.status, c.status) << c.what << "\n" << r.out << r.err;
    // An empty expectation is a check as well: standard error must then be empty, so a stray
    // warning fails the row.
    if (*c.err) {
      EXPECT_NE(r.err.find(c.err), std::string::npos) << c.what << ": " << r.err;
    } else {
      EXPECT_EQ(r.err, "") << c.what;
    }
  }
}

// Names that are not well-formed UTF-8 (overlong NULs, dots and separators) are files
// and folders of their own: nothing hides behind a neighbour, nothing outside is reached.
TEST_F(KvscanTest, MalformedNamesHideNothingAndReachNothingOutside) {
  // The Tiny sample serves as the infected content throughout this test, so each planted copy is
  // one find under the same name.
  const std::string& infected = samples_[2].second;
  Put("t5/readme.txt", "hi\n");
  // C0 80 is the overlong form of NUL. A decoder that accepted it could end the name there and
  // scan readme.txt twice instead of this file.
  Put("t5/readme.txt\xC0\x80.com", infected);
  // timeout ends a walk that never finishes, so an endless loop shows up as a wrong status and not
  // as a hanging test.
  Outcome hidden = Run("timeout 60 " + Tool("kvscan") + " --db db t5");
  EXPECT_EQ(hidden.status, 1) << hidden.out << hidden.err;
  // The two bytes are shown as the text \xc0\x80, so the line stays readable and still tells this
  // file from its neighbour.
  EXPECT_EQ(Found(hidden.out), std::vector<std::string>{"t5/readme.txt\\xc0\\x80.com: Virus.Tiny.c FOUND"});
  EXPECT_NE(hidden.out.find("Scanned files: 2\n"), std::string::npos) << hidden.out;
  // JSON stays valid UTF-8: the bytes that are not UTF-8 are escapes of their lone surrogates.
  Put("t5/\xF0\x90\x82\x80.com", infected);  // U+10080, whose low surrogate is U+DC80
  Outcome json = Run("timeout 60 " + Tool("kvscan") + " --db db --json t5");
  // Each byte that is not UTF-8 becomes one lone surrogate: C0 is U+DCC0 and 80 is U+DC80.
  EXPECT_NE(json.out.find("{\"path\":\"t5/readme.txt\\udcc0\\udc80.com\",\"virus\":\"Virus.Tiny.c\""),
            std::string::npos) << json.out;
  // The real character has the surrogate pair D800 DC80. It must be written as its own four bytes,
  // not have its second half mistaken for an escaped byte.
  EXPECT_NE(json.out.find("{\"path\":\"t5/\xF0\x90\x82\x80.com\",\"virus\""), std::string::npos) << json.out;
  // Deleting removes the infected file under its own name and leaves its clean neighbour.
  Outcome removed = Run("timeout 60 " + Tool("kvscan") + " --db db --action delete t5");
  EXPECT_EQ(removed.status, 1) << removed.err;
  EXPECT_FALSE(fs::exists(dir_ / "t5/readme.txt\xC0\x80.com"));
  // The content is compared, not just the existence, so damage to the neighbour would be seen too.
  EXPECT_EQ(Slurp(dir_ / "t5/readme.txt"), "hi\n");

  // An infected file outside the scanned folder t3/scan. If a name inside led the walk here,
  // --action delete would remove it.
  Put("t3/victim/important.com", infected);
  fs::create_directories(dir_ / "t3/scan/x");
  // C0 AF is the overlong form of "/". Taken as a separator, the name would read x/../../victim,
  // which from t3/scan leads to t3/victim; the folder x is made above so that such a path would
  // resolve.
  fs::create_directories(dir_ / "t3/scan/x\xC0\xAF..\xC0\xAF..\xC0\xAFvictim");
  // The same attempt with backslashes: turned into separators, this folder name would lead from
  // t3/scan to t3/victim as well.
  Put("t3/scan/a\\..\\..\\victim/placeholder", "");
  Outcome deleted = Run("timeout 60 " + Tool("kvscan") + " --db db --action delete t3/scan");
  // Status 0 means no find and no error: the odd folders were walked as what they are, and the
  // victim was not seen.
  EXPECT_EQ(deleted.status, 0) << deleted.out << deleted.err;
  EXPECT_TRUE(fs::exists(dir_ / "t3/victim/important.com"));

  // A folder named like the parent (an overlong NUL after "..") is walked once.
  Put("t4/..\xC0\x80/inner.com", infected);
  // A second infected file beside the odd folder. Were the folder taken for "..", the walk would
  // leave t4 and the counts below would not come to two.
  Put("t4/plain.com", infected);
  for (const char* jobs : {"--jobs 1", "--jobs 4"}) {
    Outcome walk = Run("timeout 60 " + Tool("kvscan") + " --db db " + jobs + " t4");
    // The message is cut to 500 characters, since a walk gone wrong could fill standard error.
    EXPECT_EQ(walk.status, 1) << jobs << walk.err.substr(0, 500);
    EXPECT_EQ(Found(walk.out).size(), 2u) << jobs << walk.out;
    EXPECT_NE(walk.out.find("Scanned files: 2\n"), std::string::npos) << jobs << walk.out;
  }

  // An argument of overlong dots is a name of its own, not the parent folder.
  fs::create_directories(dir_ / "t6/inner");
  // The infected file lies in the parent of the folder the command starts in, so reading the
  // argument as ".." would give a find.
  Put("t6/infected.com", infected);
  // printf produces the bytes from octal: \300\256 is C0 AE, the overlong form of a dot. The
  // database path climbs two levels because the shell has changed into t6/inner first.
  Outcome arg = Run("cd t6/inner && timeout 60 " + Tool("kvscan") + " --db ../../db $(printf '\\300\\256\\300\\256')");
  EXPECT_EQ(arg.status, 2) << arg.out;
  EXPECT_TRUE(Found(arg.out).empty()) << arg.out;
  EXPECT_NE(arg.err.find("no such file"), std::string::npos) << arg.err;
}

// A folder that cannot be listed is an error, whatever its name and however many threads.
TEST_F(KvscanTest, AFolderThatCannotBeListedIsAnError) {
  // The three names are a plain one, one with a byte that is not UTF-8 and an overlong dot. Each
  // folder holds an infected file, so a folder passed over in silence would hide a find.
  const std::string& infected = samples_[2].second;
  for (const char* name : {"locked", "bad\xFF", "\xC0\xAE"}) {
    Put(std::string("t8/") + name + "/inside.com", infected);
    // Permissions are removed after Put, which could not create the file inside otherwise.
    fs::permissions(dir_ / "t8" / name, fs::perms::none);
  }
  Put("t8/open/inside.com", infected);
  // Root lists every folder; the scan runs as another user where the test has the rights.
  std::string as = ::geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
  for (const char* jobs : {"--jobs 1", "--jobs 4"}) {
    Outcome r = Run(as + Tool("kvscan") + " --db db " + jobs + " t8");
    EXPECT_EQ(r.status, 2) << jobs << r.out << r.err;
    // The one find is in t8/open: three folders that fail do not keep the walk from the fourth.
    EXPECT_EQ(Found(r.out).size(), 1u) << jobs << r.out;
    EXPECT_NE(r.out.find("Total errors: 3\n"), std::string::npos) << jobs << r.out;
    EXPECT_NE(r.err.find("t8/locked: cannot list folder (access denied)"), std::string::npos) << jobs << r.err;
  }
  for (const char* name : {"locked", "bad\xFF", "\xC0\xAE"}) {
    // Group and others need read and execute too, because under root the scan runs as user 65534,
    // who does not own these folders. The checks above are EXPECTs, so this loop runs even when
    // they fail.
    fs::permissions(dir_ / "t8" / name, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                            fs::perms::others_read | fs::perms::others_exec);
  }
  Outcome readable = Run(as + Tool("kvscan") + " --db db t8");
  EXPECT_EQ(readable.status, 1) << readable.err;
  // With the rights back there are the three files from the locked folders and the one in t8/open.
  // That proves the earlier run missed them for want of access.
  EXPECT_EQ(Found(readable.out).size(), 4u) << readable.out;
}

// FIFOs, sockets and devices are never opened and never counted as scanned.
TEST_F(KvscanTest, SpecialFilesAreSkippedWithoutWaiting) {
  // The one regular file, there to show that the scan carries on past the FIFOs and counts just
  // this file.
  Put("t7/plain.com", samples_[2].second);
  // Opening a FIFO for reading waits until something opens it for writing, and nothing does here.
  // A scanner that opened it would hang until the timeout.
  ASSERT_EQ(::mkfifo((dir_ / "t7/fifo").c_str(), 0644), 0);
  ASSERT_EQ(::mkfifo((dir_ / "t7/fifo.com").c_str(), 0644), 0);
  for (const char* options : {"--jobs 1", "--jobs 3", "--verbose --jobs 1", "--verbose --jobs 3", "--verbose --json"}) {
    // Whether the skip lines are expected follows from the options, so one loop covers both the
    // silent and the verbose form.
    bool verbose = std::string(options).find("--verbose") != std::string::npos;
    // /dev/null is passed as a root, so special files named on the command line are covered as
    // well as those met in a folder.
    Outcome r = Run("timeout 60 " + Tool("kvscan") + " --db db " + options + " t7 /dev/null");
    EXPECT_EQ(r.status, 1) << options << r.err;
    EXPECT_EQ(r.err, "") << options;
    std::string skipped = std::string(options).find("--json") != std::string::npos
                              ? "{\"path\":\"t7/fifo\",\"skipped\":\"not a regular file\"}\n"
                              : "t7/fifo: not a regular file (FIFO, socket or device), skipped\n";
    // Comparing two booleans demands the line with --verbose and forbids it without.
    EXPECT_EQ(r.out.find(skipped) != std::string::npos, verbose) << options << r.out;
    EXPECT_EQ(r.out.find("/dev/null") != std::string::npos, verbose) << options << r.out;
    // The JSON report has no such line; its summary is not checked in this test.
    if (std::string(options).find("--json") == std::string::npos) {
      EXPECT_NE(r.out.find("Scanned files: 1\n"), std::string::npos) << options << r.out;
    }
  }
}

// Control characters of a name reach the terminal escaped; JSON escapes them its own way.
TEST_F(KvscanTest, PlainOutputShowsControlCharactersEscaped) {
  // The name carries the terminal sequences that set the window title and clear the screen, so
  // printing it raw would act on the user's terminal.
  Put("t9/\x1B]0;owned\x07\x1B[2J.com", samples_[2].second);
  Outcome r = Scan("t9");
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(Found(r.out), std::vector<std::string>{"t9/\\x1b]0;owned\\x07\\x1b[2J.com: Virus.Tiny.c FOUND"});
  // Looks through the whole output, so an escape byte in a line other than the find would be
  // noticed too.
  EXPECT_EQ(r.out.find('\x1B'), std::string::npos);
  Outcome json = Scan("--json t9");
  EXPECT_NE(json.out.find("{\"path\":\"t9/\\u001b]0;owned\\u0007\\u001b[2J.com\""), std::string::npos) << json.out;
}

// Without --db kvscan takes the databases beside itself, where the build leaves the test
// ones made from the samples in build/samples; kvsig lists them there.
TEST_F(KvscanTest, WithoutDbTheTestDatabasesBesideKvscanAreUsed) {
  // HANDSET_BIN_DIR is the folder of the built tools, and samples lies beside it.
  const std::string samples = (fs::path(HANDSET_BIN_DIR).parent_path() / "samples").string();
  // Uses Run directly because Scan would add --db.
  Outcome r = Run(Tool("kvscan") + " " + Quote(samples));
  EXPECT_EQ(r.status, 1) << r.err;
  std::vector<std::string> found = Found(r.out);
  std::sort(found.begin(), found.end());
  // The lists must be equal, so an extra find in the samples folder fails the test just as a
  // missing one does.
  EXPECT_EQ(found, (std::vector<std::string>{samples + "/eicar.com: EICAR.Test.File FOUND",
                                             samples + "/sample2.txt: Tarvel.Test.Sample FOUND",
                                             samples + "/sample3.txt: Tarvel.Test.Md5 FOUND",
                                             samples + "/sample4.txt: Tarvel.Test.Sha256 FOUND"}))
      << r.out;
  Outcome listed = Run(Tool("kvsig") + " list " + Quote(std::string(HANDSET_BIN_DIR) + "/TarvelDb.dat"));
  EXPECT_EQ(listed.status, 0) << listed.err;
  // The blank before and the newline after make this match the whole name at the end of a line.
  EXPECT_NE(listed.out.find(" EICAR.Test.File\n"), std::string::npos) << listed.out;
}

// The host tools work on host paths whatever HANDSET_DEVICE names, print their usage on
// standard output for --help and -h, and never exit 2 without saying why.
TEST_F(KvscanTest, HostToolsWorkOnHostPathsAndSayWhatWentWrong) {
  // A log of one entry, for kvlog.
  Put("KVS.Log", std::string("\x01\0\0\0\x01\0a\x01\0b\x01\0c", 13));
  // The device exists but its store is empty, so a tool that looked for its files there would fail
  // to find them.
  fs::create_directories(dir_ / "device/store");
  // Put in front of a command, the assignment sets the variable for that command alone.
  const std::string device = "HANDSET_DEVICE=" + Quote((dir_ / "device").string()) + " ";
  // The two text columns treat "" differently: an empty out matches whatever was printed, while an
  // empty err demands that nothing was. The short-name rows show that a note on standard error may
  // go with status 0.
  struct Case {
    const char* what;
    std::string command;
    int status;
    const char* out;  // part of standard output, or ""
    const char* err;  // part of standard error, or "" for none
  } cases[] = {
      {"kvscan", device + Tool("kvscan") + " --db db tree/tiny.com", 1, "tree/tiny.com: Virus.Tiny.c FOUND", ""},
      {"kvscan, no database", device + Tool("kvscan") + " --db nodb tree", 2, "", "--db"},
      {"kvsig", device + Tool("kvsig") + " verify db", 0, "TarvelDb.dat: OK", ""},
      {"kvlog", device + Tool("kvlog") + " KVS.Log", 0, "a\tb\tc\n", ""},
      {"kvlang", device + Tool("kvlang") + " lint " + Quote(std::string(HANDSET_BIN_DIR) + "/muilng.dat"), 0, "", ""},
      {"kvsig, a short name", Tool("kvsig") + " build --out short Cabir=samples/Virus.Tiny.c", 0, "",
       "this one is written as \"Cabir..\""},
      {"kvsig, two parts", Tool("kvsig") + " build --out short2 Worm.Cabir=samples/Virus.Tiny.c", 0, "",
       "written as \"Worm.Cabir.\""},
      {"kvlog, no file", Tool("kvlog"), 2, "", "Usage: kvlog"},
      {"kvlang, nonsense", Tool("kvlang") + " nonsense", 2, "", "kvlang: unknown command 'nonsense'"},
      {"kvsig, nonsense", Tool("kvsig") + " nonsense", 2, "", "kvsig: unknown command 'nonsense'"},
  };
  for (const Case& c : cases) {
    Outcome r = Run(c.command);
    EXPECT_EQ(r.status, c.status) << c.what << "\n" << r.out << r.err;
    // find with an empty string returns 0, so rows without expected output pass this check.
    EXPECT_NE(r.out.find(c.out), std::string::npos) << c.what << ": " << r.out;
    if (*c.err) {
      EXPECT_NE(r.err.find(c.err), std::string::npos) << c.what << ": " << r.err;
    } else {
      EXPECT_EQ(r.err, "") << c.what;
    }
  }
  for (const char* tool : {"kvscan", "kvsig", "kvlog", "kvlang"}) {
    for (const std::string& args : {std::string(" --help"), std::string(" -h"), std::string(" build --help")}) {
      // "build --help" is tried with kvsig and kvlang alone, the two tools here that are asked for
      // help on a command of theirs.
      if (args == " build --help" && std::string(tool) != "kvsig" && std::string(tool) != "kvlang") continue;
      Outcome r = Run(Tool(tool) + args);
      EXPECT_EQ(r.status, 0) << tool << args << r.err;
      // Leaving out the first letter accepts both "Usage: " and "usage: ".
      EXPECT_NE(r.out.find("sage: "), std::string::npos) << tool << args << r.out;
      EXPECT_EQ(r.err, "") << tool << args;
    }
  }
}

// --exe-only leaves skuller.exe and same-header.exe of the seven files: two scanned, one infected.
// The output is therefore one detection and the summary.
TEST_F(KvscanTest, JsonAndExecutablesOnly) {
  Outcome r = Scan("--json --exe-only tree");
  EXPECT_EQ(r.status, 1) << r.err;
  std::vector<std::string> lines = Lines(r.out);
  ASSERT_EQ(lines.size(), 2u) << r.out;  // only skuller.exe passes the filter and is infected
  // The whole line is compared, so the order of the fields is part of the format. Signature 1 is
  // the position of Skuller among the samples, counted from 0.
  EXPECT_EQ(lines[0],
            "{\"path\":\"tree/a/b/c/skuller.exe\",\"virus\":\"Trojan.Skuller.b\",\"signature\":1,"
            "\"action\":\"ignore\",\"result\":\"ignored\"}");
  // rfind with position 0 checks the start of the line. The rest holds timings that change from
  // run to run and is left out.
  EXPECT_EQ(lines[1].rfind("{\"summary\":{\"known_viruses\":503,\"scanned_files\":2,\"infected_files\":1,\"errors\":0,", 0), 0u)
      << lines[1];
}

// --move and --copy: two finds of one name from two folders both arrive, under the name
// and with a number before the extension; a copy leaves the original, and the folder
// itself is never scanned.
TEST_F(KvscanTest, MoveAndCopyKeepEveryFindOfOneNameAndCopyLeavesTheOriginals) {
  // Two different samples get the same file name in two folders, so a destination that overwrote
  // one with the other would lose its content.
  const std::string& cabir = samples_[0].second;
  const std::string& skuller = samples_[1].second;
  Put("two/a/x.com", cabir);
  Put("two/b/x.com", skuller);
  Put("two/clean.txt", "clean");
  // Returns the path between the quotes of the "moved to" line for a given file, or an empty
  // string when there is no such line.
  auto movedTo = [](const std::string& out, const std::string& from) {
    const std::string head = from + ": moved to '";
    size_t at = out.find(head);
    if (at == std::string::npos) return std::string();
    at += head.size();
    return out.substr(at, out.find('\'', at) - at);
  };
  Outcome moved = Scan("--move out/q two");
  EXPECT_EQ(moved.status, 1) << moved.err;
  EXPECT_EQ(moved.err, "");
  // After its find, each line says where the file went.
  EXPECT_NE(moved.out.find("two/a/x.com: Worm.Cabir.a FOUND\ntwo/a/x.com: moved to 'out/q/"), std::string::npos)
      << moved.out;
  const std::string a = movedTo(moved.out, "two/a/x.com"), b = movedTo(moved.out, "two/b/x.com");
  // Compared as a set, since it does not matter here which of the two gets the plain name and
  // which the number.
  EXPECT_EQ(std::set<std::string>({a, b}), (std::set<std::string>{"out/q/x.com", "out/q/x.1.com"}));
  // a and b come from the report, so these lines check that each file really is where the output
  // says, with its own content.
  EXPECT_EQ(Slurp(dir_ / a), cabir);
  EXPECT_EQ(Slurp(dir_ / b), skuller);
  EXPECT_FALSE(fs::exists(dir_ / "two/a/x.com"));
  EXPECT_FALSE(fs::exists(dir_ / "two/b/x.com"));
  EXPECT_TRUE(fs::exists(dir_ / "two/clean.txt"));

  // Copied into a folder inside the scanned tree: the originals stay, the copies are not
  // scanned again, and JSON names where each went.
  Outcome copied = Scan("--json --jobs 3 --copy out/q/c out");
  EXPECT_EQ(copied.status, 1) << copied.err;
  std::vector<std::string> lines = Lines(copied.out);
  // Two finds in out/q and the summary. A walk that entered out/q/c could also meet the copies it
  // had just made.
  ASSERT_EQ(lines.size(), 3u) << copied.out;
  EXPECT_NE(lines[0].find("\"copied_to\":\"out/q/c/"), std::string::npos) << lines[0];
  EXPECT_EQ(Slurp(dir_ / a), cabir);
  // Counts the entries in the folder: one copy for each of the two finds.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "out/q/c"), fs::directory_iterator{}), 2);
  Outcome again = Scan("--json --jobs 3 --copy out/q/c out");
  // Still two finds, so the copies of the first run were not scanned although they lie below the
  // root.
  EXPECT_EQ(Lines(again.out).size(), 3u) << again.out;  // the two copies there are not found
  // The second run adds two copies under free names, which makes four; nothing is overwritten.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "out/q/c"), fs::directory_iterator{}), 4);
  // A file as the root, and a new destination: nothing there holds the name yet, so it is kept
  // without a further number.
  Outcome json = Scan("--json --move out/m " + a);
  EXPECT_EQ(Lines(json.out)[0],
            "{\"path\":\"" + a + "\",\"virus\":\"Worm.Cabir.a\",\"signature\":0,\"moved_to\":\"out/m/" +
                fs::path(a).filename().string() + "\",\"action\":\"ignore\",\"result\":\"ignored\"}");

  // A copy and then the action; many finds of one name on several threads all arrive.
  for (int i = 0; i < 12; ++i) Put("many/" + std::to_string(i) + "/x.com", cabir);
  // Unlike --move, --copy may be combined with an action. Each file must be copied before it is
  // deleted, or its content would be lost.
  Outcome many = Scan("--jobs 4 --copy out/many --action delete many");
  EXPECT_EQ(many.status, 1) << many.err;
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir_ / "out/many")) {
    names.insert(e.path().filename().string());
    // Checks the content as well as the name, so a copy cut short would be seen.
    EXPECT_EQ(Slurp(e.path()), cabir);
  }
  // The names run from x.com over x.1.com to x.11.com, twelve for twelve finds. A gap or a missing
  // name would mean that two threads had collided.
  std::set<std::string> expected{"x.com"};
  for (int i = 1; i < 12; ++i) expected.insert("x." + std::to_string(i) + ".com");
  EXPECT_EQ(names, expected);
  for (int i = 0; i < 12; ++i) EXPECT_FALSE(fs::exists(dir_ / ("many/" + std::to_string(i) + "/x.com")));
}

TEST_F(KvscanTest, AMoveOrCopyThatFailsIsAnErrorWithItsReasonAndAMoveAcrossFileSystemsCopies) {
  // A name that fits, but not with a number before its extension.
  const std::string name = std::string(250, 'n') + ".com";
  // The name has 254 characters and fits the usual limit of 255. With ".1" in it there would be
  // 256, so a numbered variant cannot be made.
  Put("long/" + name, samples_[2].second);
  // The destination already holds the name, which forces the scan to try a number.
  Put("full/" + name, "taken");
  Outcome r = Scan("--move full long");
  // The find is reported as usual, but the failed move is an error and decides the status.
  EXPECT_EQ(r.status, 2) << r.out;
  EXPECT_NE(r.out.find(name + ": Virus.Tiny.c FOUND"), std::string::npos) << r.out;
  EXPECT_NE(r.err.find(name + ": cannot move it to 'full' (name too long)"), std::string::npos) << r.err;
  EXPECT_NE(r.out.find("Total errors: 1"), std::string::npos);
  // A failed move must leave both sides alone: the infected file stays where it was, and the file
  // of that name in the destination keeps its content.
  EXPECT_EQ(Slurp(dir_ / "long" / name), samples_[2].second);
  EXPECT_EQ(Slurp(dir_ / "full" / name), "taken");
  Outcome copy = Scan("--json --copy full long");
  EXPECT_EQ(copy.status, 2);
  // JSON carries the reason in the output itself, so a program reading it does not need standard
  // error.
  EXPECT_NE(copy.out.find("\"copy_failed\":\"name too long\""), std::string::npos) << copy.out;

  struct Case {
    const char* options;
    const char* err;
  } refused[] = {
      {"--move q --action delete long", "--move and --action cannot be used together"},
      {"--action ignore --move q long", "--move and --action cannot be used together"},
      {"--move q --copy r long", "--move and --copy cannot be used together"},
  };
  for (const Case& c : refused) {
    Outcome o = Scan(c.options);
    EXPECT_EQ(o.status, 2) << c.options;
    EXPECT_NE(o.err.find(c.err), std::string::npos) << c.options << ": " << o.err;
    // The options are refused before the destination is prepared, so no folder is left behind.
    EXPECT_FALSE(fs::exists(dir_ / "q"));
  }
  // A regular file stands where the folder should be, so preparing the destination fails and the
  // run ends before the scan.
  Put("plain", "a file");
  Outcome notFolder = Scan("--move plain long");
  EXPECT_EQ(notFolder.status, 2);
  EXPECT_NE(notFolder.err.find("plain: cannot make the folder for --move"), std::string::npos) << notFolder.err;

  // Another file system, where the host has one: copied there, then removed here.
  struct stat here {}, there {};
  // st_dev tells file systems apart; when both paths lie on one, a move would be an ordinary
  // rename and show nothing new. GTEST_SKIP returns from the test, so checks that do not need a
  // second file system belong above this line.
  if (stat(dir_.c_str(), &here) != 0 || stat("/dev/shm", &there) != 0 || here.st_dev == there.st_dev) {
    GTEST_SKIP() << "no second file system to move across";
  }
  Put("cross/x.com", samples_[0].second);
  // Borrows the name of the temporary folder so that parallel runs of the test do not share a
  // destination.
  const fs::path shm = fs::path("/dev/shm") / dir_.filename();
  Outcome across = Scan("--move " + Quote(shm.string()) + " cross");
  EXPECT_EQ(across.status, 1) << across.err;
  EXPECT_EQ(Slurp(shm / "x.com"), samples_[0].second);
  EXPECT_FALSE(fs::exists(dir_ / "cross/x.com"));
  // This folder lies outside dir_, so TearDown would not remove it. The checks above are EXPECTs,
  // which lets the test reach this line after a failure.
  fs::remove_all(shm);
}

TEST_F(KvscanTest, HashSignaturesFindWholeFilesAndADamagedHashFileIsAnError) {
  // Hash lists made the way a user makes them, from the files' digests.
  Put("tree/hashed/by-md5.bin", Noise(6000, 20));
  // The sizes of these two files, 6000 and 300, are repeated in the list lines below and must
  // change together with them.
  Put("tree/hashed/by-sha256.doc", Noise(300, 21));
  // This file has the same size as by-md5.bin but other content and is not in the lists, so a
  // match on size alone would show up as an extra find.
  Put("tree/hashed/clean-listed-size.bin", Noise(6000, 22));
  // The sampled sample's own hash is listed too: its sampled name stands.
  Outcome lists = Run("printf '%s:6000:Trojan.ByMd5.a\\n' $(md5sum tree/hashed/by-md5.bin | cut -c1-32) > l.hdb && "
                      "printf '%s:%s:Hash.Loses.Sampled\\n' $(md5sum tree/a/cabir.sis | cut -c1-32) "
                      "$(stat -c %s tree/a/cabir.sis) >> l.hdb && "
                      "printf '# sha\\n%s:300:Doc.BySha256\\n' $(sha256sum tree/hashed/by-sha256.doc | cut -c1-64) > l.hsb && " +
                      Tool("kvsig") + " import --out db l.hdb l.hsb");
  // The lines are DIGEST:SIZE:NAME. cut keeps the 32 hex digits of an MD5 or the 64 of a SHA-256
  // and drops the file name the tools print after them. The import writes into the existing db
  // folder, so later scans use both kinds of signature.
  ASSERT_EQ(lists.status, 0) << lists.err;

  Outcome r = Scan("tree");
  EXPECT_EQ(r.status, 1) << r.err;
  std::vector<std::string> found = Found(r.out);
  std::sort(found.begin(), found.end());
  // cabir.sis matches both a sampled and a hash signature and must appear once, under the sampled
  // name. clean-listed-size.bin must not appear.
  EXPECT_EQ(found, (std::vector<std::string>{"tree/a/b/c/skuller.exe: Trojan.Skuller.b FOUND",
                                             "tree/a/cabir.sis: Worm.Cabir.a FOUND",
                                             "tree/hashed/by-md5.bin: Trojan.ByMd5.a FOUND",
                                             "tree/hashed/by-sha256.doc: Doc.BySha256 FOUND",
                                             "tree/tiny.com: Virus.Tiny.c FOUND"}));
  EXPECT_NE(r.out.find("Known viruses: 506\n"), std::string::npos) << r.out;  // 503 sampled, 3 hashes
  EXPECT_EQ(r.err, "");
  Outcome json = Scan("--json -j 3 tree/hashed");
  // A find by hash has no sampled signature, hence -1, and names the kind of hash instead.
  EXPECT_NE(json.out.find("{\"path\":\"tree/hashed/by-md5.bin\",\"virus\":\"Trojan.ByMd5.a\",\"signature\":-1,"
                          "\"hash\":\"md5\",\"action\":\"ignore\""),
            std::string::npos)
      << json.out;
  EXPECT_NE(json.out.find("\"hash\":\"sha256\""), std::string::npos) << json.out;
  EXPECT_NE(json.out.find("\"hash_signatures\":3,"), std::string::npos) << json.out;

  // A damaged hash file is said and counted as an error; the sampled signatures still find.
  std::string hashes = Slurp(dir_ / "db/TarvelDbHash.dat");
  // One flipped bit, written back over the same file; the two main tables stay intact, so the scan
  // can go on.
  hashes[40] ^= 1;
  std::ofstream(dir_ / "db/TarvelDbHash.dat", std::ios::binary) << hashes;
  r = Scan("tree");
  // The sampled finds alone would give 1; the damaged file raises the status to 2.
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("damaged database: db/TarvelDbHash.dat fails its integrity check; scanning with the sampled "
                       "signatures only"),
            std::string::npos)
      << r.err;
  // Down from five: the two finds by hash are gone and the three sampled ones remain.
  EXPECT_EQ(Found(r.out).size(), 3u) << r.out;
  EXPECT_NE(r.out.find("Total errors: 1\n"), std::string::npos) << r.out;
}

TEST_F(KvscanTest, KvsigListsEverySignatureWithItsName) {
  Outcome r = Run(Tool("kvsig") + " list db");
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> lines = Lines(r.out);
  ASSERT_EQ(lines.size(), 503u);
  EXPECT_EQ(lines[0].rfind("0 00000000:", 0), 0u);
  EXPECT_NE(lines[0].find(" 00000400:"), std::string::npos);
  // Thirteen characters are the blank and the twelve of the name, so this compares the end of the
  // line.
  EXPECT_EQ(lines[0].substr(lines[0].size() - 13), " Worm.Cabir.a");
  EXPECT_EQ(lines[2].substr(lines[2].size() - 13), " Virus.Tiny.c");
}

}  // namespace

namespace {

// Keeps the database of the base fixture but replaces the tree with five archives: three with the
// Cabir sample inside, one clean, and one whose infected member is encrypted.
class KvscanArchiveTest : public KvscanTest {
 protected:
  void SetUp() override {
    KvscanTest::SetUp();
    // A failed ASSERT in the base SetUp returns to this function without ending it, so going on
    // without a database has to be prevented here.
    if (HasFatalFailure()) return;
    fs::remove_all(dir_ / "tree");
    namespace at = handset::testing;
    at::ByteString cabir(samples_[0].second.begin(), samples_[0].second.end());
    at::ByteString clean = handset::testing::RandomBytes(3000, 12);
    // The infected member comes second, behind a clean one, so a scan that stopped after the first
    // member would miss it.
    Put("tree/mail/attachment.zip", Text(at::Zip({{"readme.txt", clean}, {"docs/a.exe", cabir}})));
    // The sample lies one level deeper, in inner.zip, which gives the depth limit something to cut
    // off.
    Put("tree/mail/nested.zip", Text(at::Zip({{"readme.txt", clean}, {"inner.zip", at::Zip({{"docs/a.exe", cabir}})}})));
    // The first member has 300000 bytes, more than the 100K limit set in a later test, and stands
    // in front of the infected one.
    Put("tree/mail/big.zip", Text(at::Zip({{"big.bin", handset::testing::RandomBytes(300000, 5)}, {"a.exe", cabir}})));
    Put("tree/mail/clean.tgz", Text(at::Gzip(at::Tar({{"readme.txt", clean}}))));
    at::ZipWriter encrypted;
    encrypted.Add({"secret.exe", cabir, true, true});
    // Even though the content is the Cabir sample, this archive must give a skip and no find.
    Put("tree/mail/secret.zip", Text(encrypted.Finish()));
  }
  static std::string Text(const handset::testing::ByteString& b) { return std::string(b.begin(), b.end()); }
};

// Checks the full JSON lines for finds and skips inside archives, on one thread and on four.
TEST_F(KvscanArchiveTest, FindsInsideArchivesAndReportsMembersAndSkips) {
  // For the nested archive, member names the innermost file, and chain lists the way to it from
  // the outside in. The entries are in sorted order, which the comparison below relies on.
  const std::vector<std::string> expected = {
      "{\"path\":\"tree/mail/attachment.zip\",\"virus\":\"Worm.Cabir.a\",\"signature\":0,\"member\":\"docs/a.exe\","
      "\"chain\":[\"docs/a.exe\"],\"action\":\"ignore\",\"result\":\"ignored\"}",
      "{\"path\":\"tree/mail/big.zip\",\"virus\":\"Worm.Cabir.a\",\"signature\":0,\"member\":\"a.exe\","
      "\"chain\":[\"a.exe\"],\"action\":\"ignore\",\"result\":\"ignored\"}",
      "{\"path\":\"tree/mail/nested.zip\",\"virus\":\"Worm.Cabir.a\",\"signature\":0,\"member\":\"docs/a.exe\","
      "\"chain\":[\"inner.zip\",\"docs/a.exe\"],\"action\":\"ignore\",\"result\":\"ignored\"}",
      "{\"path\":\"tree/mail/secret.zip\",\"skipped\":\"encrypted\",\"member\":\"secret.exe\",\"chain\":[\"secret.exe\"]}",
  };
  // The walk's order is the file system's; the lines of each file are compared as a set.
  for (const char* jobs : {"1", "4"}) {
    SCOPED_TRACE(jobs);
    Outcome r = Scan(std::string("--json --jobs ") + jobs + " tree");
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.err, "");
    std::vector<std::string> lines = Lines(r.out);
    // Four lines and the summary; clean.tgz is scanned without a line of its own. An ASSERT, so
    // that back() below is not called on an empty list.
    ASSERT_EQ(lines.size(), expected.size() + 1) << r.out;
    // Five archives count as five scanned files, however many members they hold. The encrypted
    // member counts as a skip and leaves errors at 0.
    EXPECT_NE(lines.back().find("\"scanned_files\":5,\"infected_files\":3,\"errors\":0,\"archive_skips\":1,"),
              std::string::npos) << lines.back();
    // The summary is taken off first, since it holds timings and would otherwise be sorted in
    // among the finds.
    lines.pop_back();
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, expected);
  }
}

// Each row turns one option and shows what it hides. 100K is 102400 bytes, below the 300000 of
// big.bin, and a.exe behind that member is then not found either. With one member allowed, the
// infected ones, which all come second or deeper, are out of reach: three archives stop at the
// limit and the encrypted member makes the fourth skip.
TEST_F(KvscanArchiveTest, OptionsSetTheLimitsAndTurnArchivesOff) {
  struct Case {
    const char* what;
    std::string options;
    int status;
    std::vector<std::string> found;  // FOUND lines, sorted
    std::string out;                 // a part of standard output, or ""
  } cases[] = {
      {"no archives", "--no-archive", 0, {}, "Scanned files: 5\n"},
      {"a small member limit, on two threads", "--max-member-size 100K --jobs 2", 1,
       {"tree/mail/attachment.zip: Worm.Cabir.a FOUND", "tree/mail/nested.zip: Worm.Cabir.a FOUND"},
       "tree/mail/big.zip: big.bin: skipped in archive (member-size)\n"},
      {"one level", "--max-depth 1", 1,
       {"tree/mail/attachment.zip: Worm.Cabir.a FOUND", "tree/mail/big.zip: Worm.Cabir.a FOUND"},
       "tree/mail/nested.zip: inner.zip: skipped in archive (depth)\n"},
      {"one member", "--max-members=1", 0, {}, "Skipped in archives: 4\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Outcome r = Scan(c.options + " tree");
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    std::vector<std::string> found = Found(r.out);
    std::sort(found.begin(), found.end());
    // The whole list is compared, so a find that the limit should have cut off fails the row.
    EXPECT_EQ(found, c.found) << r.out;
    EXPECT_NE(r.out.find(c.out), std::string::npos) << r.out;
  }
  // A zero, a text without digits and an unknown suffix. The last entry has no value of its own,
  // so it takes "tree" as its number and is refused for that.
  for (const char* bad : {"--max-depth 0", "--max-ratio x", "--max-member-size 5T", "--max-members"}) {
    Outcome r = Scan(std::string(bad) + " tree");
    EXPECT_EQ(r.status, 2) << bad;
    // "needs a" is common to the messages for sizes and for counts.
    EXPECT_NE(r.err.find("needs a"), std::string::npos) << bad << ": " << r.err;
  }
}

// The find lies two levels down, but the file that is removed is the outer archive, the only one
// with a path of its own on disk.
TEST_F(KvscanArchiveTest, DeleteRemovesTheWholeArchive) {
  // Both archives are given as roots, so this also covers files named directly on the command
  // line.
  Outcome r = Scan("--action delete tree/mail/nested.zip tree/mail/secret.zip");
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.out.find("tree/mail/nested.zip: Worm.Cabir.a FOUND\ntree/mail/nested.zip: Removed.\n"), std::string::npos)
      << r.out;
  EXPECT_FALSE(fs::exists(dir_ / "tree/mail/nested.zip"));
  // A skipped member is no find: its archive stays.
  EXPECT_TRUE(fs::exists(dir_ / "tree/mail/secret.zip"));
}

}  // namespace
