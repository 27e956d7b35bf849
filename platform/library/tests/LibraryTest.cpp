// Loading libraries by name: the search order of a store program, paths, and exports.
#include <unistd.h>

#include "DeviceFixture.h"
#include "handset/Errors.h"
#include "handset/Library.h"
#include "handset/Services.h"
#include "handset/Text.h"

namespace handset::testing {
namespace {

class LibraryTest : public DeviceFixture {
 protected:
  void SetUp() override {
    DeviceFixture::SetUp();
    Install(Variant("a"), "Program Files/Fix/Probe.dll");
    Install(Variant("b"), "Windows/Probe.dll");
  }
  static std::filesystem::path Variant(const char* v) {
    return std::filesystem::path(HANDSET_BIN_DIR) / "fixture" / v / "Probe.dll";
  }
  // What the store program found when it loaded `name`.
  std::string LoadInProgram(const std::u16string& name, const std::string& report) {
    std::optional<ProcessId> pid = Start(kProgram, u"load " + name + u" \\Temp\\" + Utf8ToUtf16(report));
    if (!pid) return "not started";
    return AwaitReport("Temp/" + report).value_or("no report");
  }
};

TEST_F(LibraryTest, BareNameIsSearchedInTheProgramFolderThenWindowsButNeverTheCurrentDirectory) {
  EXPECT_EQ(LoadInProgram(u"Probe.dll", "1.txt"), "a");
  EXPECT_EQ(LoadInProgram(u"PROBE.DLL", "2.txt"), "a");  // names ignore case
  std::filesystem::remove(root_ / "store/Program Files/Fix/Probe.dll");
  EXPECT_EQ(LoadInProgram(u"Probe.dll", "3.txt"), "b");
  EXPECT_EQ(LoadInProgram(u"Probe", "4.txt"), "b");  // ".dll" is implied

  // A library that is only in the program's current directory is not found.
  std::filesystem::path cwd = root_ / "cwd";
  std::filesystem::create_directories(cwd);
  std::filesystem::copy_file(Variant("a"), cwd / "CwdOnly.dll");
  char saved[4096];
  ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
  ASSERT_EQ(chdir(cwd.c_str()), 0);
  std::string result = LoadInProgram(u"CwdOnly.dll", "5.txt");
  ASSERT_EQ(chdir(saved), 0);
  EXPECT_EQ(result, "none 126");

  // A name with a backslash is that path.
  Install(Variant("a"), "Temp/Other.dll");
  EXPECT_EQ(LoadInProgram(u"\\Temp\\Other.dll", "6.txt"), "a");
  EXPECT_EQ(LoadInProgram(u"..\\..\\Temp\\Other.dll", "7.txt"), "a");  // ".." stops at the store's root
}

TEST_F(LibraryTest, ExportsAreFoundByNameAndOnlyInTheLibraryItself) {
  auto library = Library::Load(u"\\Windows\\Probe.dll");
  ASSERT_NE(library, nullptr);
  auto variant = library->Export<const char* (*)()>("ProbeVariant");
  ASSERT_NE(variant, nullptr);
  EXPECT_STREQ(variant(), "b");

  SetLastError(0);
  EXPECT_EQ(library->GetExport("NoSuchExport"), nullptr);
  EXPECT_EQ(GetLastError(), kErrorProcNotFound);
  EXPECT_EQ(library->GetExport(""), nullptr);
  EXPECT_EQ(library->GetExport(std::string_view("ProbeVariant\0x", 14)), nullptr);
  // The core library it depends on is not searched for its exports.
  EXPECT_EQ(library->GetExport("_ZN7handset12GetLastErrorEv"), nullptr);
  EXPECT_EQ(GetLastError(), kErrorProcNotFound);
}

TEST_F(LibraryTest, TheCoreLibraryByNameIsTheOneThisProcessRunsOn) {
  // The device's \Windows holds a copy of the core; loading that copy would give a second
  // core with a registry, device and process state of its own.
  for (const char16_t* name : {u"coredll.dll", u"COREDLL", u"\\Windows\\coredll.dll"}) {
    auto core = Library::Load(name);
    ASSERT_NE(core, nullptr) << Utf16ToUtf8(name);
    EXPECT_EQ(core->GetExport("ActivateService"), reinterpret_cast<void*>(&ActivateService)) << Utf16ToUtf8(name);
  }
}

TEST_F(LibraryTest, WhatIsNoLoadableLibraryIsNotFound) {
  std::ofstream(root_ / "store/Temp/text.dll") << "not a library";
  const char16_t* names[] = {u"\\Windows\\Missing.dll", u"\\Temp\\text.dll", u"../Windows/Probe.dll", u"", u"\\Windows"};
  for (const char16_t* name : names) {
    SetLastError(0);
    EXPECT_EQ(Library::Load(name), nullptr) << Utf16ToUtf8(name);
    EXPECT_EQ(GetLastError(), kErrorModNotFound) << Utf16ToUtf8(name);
  }
}

}  // namespace
}  // namespace handset::testing
