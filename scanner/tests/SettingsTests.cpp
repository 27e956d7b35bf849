// The scanner's settings key, the settings dialog's choices and the about box's registry texts.
#include <gtest/gtest.h>

#include "AboutInfo.h"
#include "CAppConfig.h"
#include "CScannerLog.h"
#include "KillAction.h"
#include "ScanContext.h"
#include "ScannerTestSupport.h"
#include "SettingsChoice.h"
#include "handset/Errors.h"

namespace {

using scannertest::DeviceTest;

class SettingsTest : public DeviceTest {
 protected:
  handset::RegistryKey ScannerKey() {
    handset::RegistryKey key;
    EXPECT_EQ(handset::RegistryKey::Open(handset::RegistryRoot::kCurrentUser, u"Software\\Tarvel\\KivCE", key), 0u);
    return key;
  }
};

TEST_F(SettingsTest, FirstStartCreatesTheKeyWithItsDefaultsAndLaterStartsKeepTheValues) {
  CAppConfig config;
  EXPECT_EQ(config.GetKillType(), -1);  // not prepared: reads fail
  EXPECT_FALSE(config.SetKillType(1));
  ASSERT_TRUE(config.Prepare());
  EXPECT_EQ(config.GetFileType(), 0);
  EXPECT_EQ(config.GetKillType(), 0);
  EXPECT_EQ(config.GetLogSize(), 50);
  // The dialog then shows all files, clean, and 50 KB, the log size the program starts with.
  EXPECT_EQ(SelectionOf(config.GetFileType(), kFileTypeEntries), 0);
  EXPECT_EQ(SelectionOf(config.GetKillType(), kActionEntries), 0);
  EXPECT_EQ(LogSizeEntryOf(config.GetLogSize()), 0);
  EXPECT_EQ(StartLogLimit(config), 51200);

  ASSERT_TRUE(config.SetKillType(2));
  CAppConfig again;
  ASSERT_TRUE(again.Prepare());
  EXPECT_EQ(again.GetKillType(), 2);  // an existing key gets no defaults
  EXPECT_TRUE(again.Prepare());       // a second prepare reopens the key
  EXPECT_EQ(again.GetKillType(), 2);

  uint32_t type = 0, data = 0, size = sizeof data;
  ASSERT_EQ(ScannerKey().QueryValue(u"KillType", &type, &data, &size), 0u);
  EXPECT_EQ(type, handset::kRegDword);
  EXPECT_EQ(size, 4u);
}

TEST_F(SettingsTest, ValuesReadAsSignedNumbersAndAnythingElseAsMissing) {
  CAppConfig config;
  ASSERT_TRUE(config.Prepare());
  handset::RegistryKey key = ScannerKey();
  ASSERT_EQ(key.SetDword(u"FileType", 0xFFFFFFF9u), 0u);
  EXPECT_EQ(config.GetFileType(), -7);
  ASSERT_EQ(key.SetString(u"KillType", u"1"), 0u);
  EXPECT_EQ(config.GetKillType(), -1);
  ASSERT_EQ(key.DeleteValue(u"LogSize"), 0u);
  EXPECT_EQ(config.GetLogSize(), -1);
  ASSERT_EQ(key.SetDword(u"killtype", 7), 0u);  // value names ignore letter case
  EXPECT_EQ(config.GetKillType(), 7);
  // A stored 7 selects no action; a scan cleans.
  EXPECT_EQ(SelectionOf(7, kActionEntries), kNoSelection);
  EXPECT_EQ(KillAction::FromKillType(config.GetKillType()), KillAction::kClean);
}

TEST_F(SettingsTest, ConfirmingTheDialogWritesTheValuesAndChangesTheRunningScanAndTheLimit) {
  CAppConfig config;
  ASSERT_TRUE(config.Prepare());
  ScanContext context;
  context.action = KillAction::kClean;
  CScannerLog log;
  EXPECT_EQ(log.Limit(), 51200);

  struct Case {
    SettingsChoice choice;
    int32_t fileType, killType, logSize;  // stored afterwards
    int32_t executablesOnly, action, limit;
  };
  const Case cases[] = {
      {{1, 2, 2}, 1, 2, 2, 1, KillAction::kIgnore, 262144},
      {{kNoSelection, kNoSelection, kNoSelection}, 1, 2, 2, 1, KillAction::kIgnore, 262144},
      {{0, 1, 1}, 0, 1, 1, 0, KillAction::kDelete, 102400},
      {{kNoSelection, 0, 0}, 0, 0, 0, 0, KillAction::kClean, 51200},
  };
  for (const Case& c : cases) {
    ApplySettingsChoice(c.choice, config, &context, log);
    EXPECT_EQ(config.GetFileType(), c.fileType);
    EXPECT_EQ(config.GetKillType(), c.killType);
    EXPECT_EQ(config.GetLogSize(), c.logSize);
    EXPECT_EQ(context.executablesOnly.load(), c.executablesOnly);
    EXPECT_EQ(context.action.load(), c.action);
    EXPECT_EQ(log.Limit(), c.limit);
  }
  // Without a running scan only the registry and the limit change.
  ApplySettingsChoice({kNoSelection, kNoSelection, 2}, config, nullptr, log);
  EXPECT_EQ(log.Limit(), 262144);

  // After a restart the limit is the chosen one, and the dialog shows it; a value that is no
  // entry stands for the 50 KB the log then has.
  EXPECT_EQ(StartLogLimit(config), 262144);
  EXPECT_EQ(LogSizeEntryOf(config.GetLogSize()), 2);
  for (int32_t odd : {50, 3, -1}) {
    ASSERT_TRUE(config.SetLogSize(odd));
    EXPECT_EQ(StartLogLimit(config), 51200) << odd;
    EXPECT_EQ(LogSizeEntryOf(config.GetLogSize()), 0) << odd;
  }
}

TEST_F(SettingsTest, AFailedRegistryWriteStillChangesTheInMemoryValues) {
  CAppConfig config;  // never prepared: every write fails
  ScanContext context;
  CScannerLog log;
  ApplySettingsChoice({1, 2, 1}, config, &context, log);
  EXPECT_EQ(context.action.load(), KillAction::kIgnore);
  EXPECT_EQ(context.executablesOnly.load(), 1);
  EXPECT_EQ(log.Limit(), 102400);
}

class AboutTest : public DeviceTest {
 protected:
  handset::RegistryKey ProductKey() {
    handset::RegistryKey key;
    EXPECT_EQ(handset::RegistryKey::Create(handset::RegistryRoot::kCurrentUser, kProductKey, key), 0u);
    return key;
  }
};

TEST_F(AboutTest, ShowsVersionAndUpdateTimeOnlyWhenVersionIsAText) {
  AboutInfo none = ReadAboutInfo();  // no key at all: the template texts stay
  EXPECT_FALSE(none.version);
  EXPECT_FALSE(none.updateTime);

  handset::RegistryKey key = ProductKey();
  ASSERT_EQ(key.SetString(u"UpdateTime", u"2026-12-1"), 0u);
  EXPECT_FALSE(ReadAboutInfo().updateTime);  // without "VerSion" neither is shown

  ASSERT_EQ(key.SetDword(u"Version", 19), 0u);  // a number: both template texts stay
  AboutInfo number = ReadAboutInfo();
  EXPECT_FALSE(number.version);
  EXPECT_FALSE(number.updateTime);

  ASSERT_EQ(key.SetString(u"Version", u"2.1.7"), 0u);  // the applier's spelling is found
  AboutInfo both = ReadAboutInfo();
  ASSERT_TRUE(both.version);
  EXPECT_EQ(*both.version, u"2.1.7");
  ASSERT_TRUE(both.updateTime);
  EXPECT_EQ(*both.updateTime, u"2026-12-1");

  ASSERT_EQ(key.SetDword(u"UpdateTime", 5), 0u);
  AboutInfo mistyped = ReadAboutInfo();
  EXPECT_TRUE(mistyped.version);
  EXPECT_FALSE(mistyped.updateTime);
}

TEST_F(AboutTest, TextsLongerThanTheirRoomAreNotShown) {
  handset::RegistryKey key = ProductKey();
  const std::u16string fits(31, u'7');
  ASSERT_EQ(key.SetString(u"VerSion", fits), 0u);
  ASSERT_EQ(key.SetString(u"UpdateTime", fits + u"8"), 0u);
  AboutInfo info = ReadAboutInfo();
  ASSERT_TRUE(info.version);
  EXPECT_EQ(*info.version, fits);
  EXPECT_FALSE(info.updateTime);
}

}  // namespace
