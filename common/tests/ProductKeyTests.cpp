// The settings reader: a 4-byte REG_DWORD or nothing, through the key's name or a key
// held open.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "ProductKey.h"
#include "handset/Errors.h"
#include "handset/Registry.h"

namespace {

namespace h = handset;

// Writes values of different types and lengths under a scratch key of the current user and checks
// what both forms of ReadSetting give for them, once by the key's name and once through the open
// key. The key is deleted first, so values left by an earlier run cannot reach the missing-key
// check, and again near the end, where the same check is made on a value that had existed.
constexpr const char16_t* kTestKey = u"Software\\Tarvel\\SettingsReaderTest";

TEST(ReadSettingTest, GivesAFourByteDwordAndNothingForAMissingKeyOrValueOrAnotherType) {
  h::DeleteRegistryKey(h::RegistryRoot::kCurrentUser, kTestKey);
  EXPECT_EQ(ReadSetting(kTestKey, u"Any"), std::nullopt) << "no key";

  h::RegistryKey key;
  ASSERT_EQ(h::RegistryKey::Create(h::RegistryRoot::kCurrentUser, kTestKey, key), h::kErrorSuccess);
  // These arrays all begin with a 1, so a reader that ignored the type or the length would give a
  // number where nothing is expected.
  const uint8_t four[4] = {1, 0, 0, 0};
  const uint8_t two[2] = {1, 0};
  const uint8_t eight[8] = {1, 0, 0, 0, 0, 0, 0, 0};
  key.SetDword(u"Zero", 0);
  // With all bits set the value is still a setting, so it cannot double as the mark for a missing
  // one.
  key.SetDword(u"Ones", 0xFFFFFFFFu);
  key.SetDword(u"Seven", 7);
  key.SetString(u"Text", u"7");
  key.SetValue(u"Binary", h::kRegBinary, four, sizeof four);
  key.SetValue(u"ShortDword", h::kRegDword, two, sizeof two);
  key.SetValue(u"LongDword", h::kRegDword, eight, sizeof eight);
  struct Case {
    const char16_t* name;
    std::optional<uint32_t> value;
  } cases[] = {
      {u"Zero", 0u},          {u"Ones", 0xFFFFFFFFu},       {u"seven", 7u},  // names ignore case
      {u"Missing", std::nullopt}, {u"Text", std::nullopt},   {u"Binary", std::nullopt},
      {u"ShortDword", std::nullopt}, {u"LongDword", std::nullopt},
  };
  for (const Case& c : cases) {
    const std::u16string name(c.name);
    EXPECT_EQ(ReadSetting(kTestKey, c.name), c.value) << std::string(name.begin(), name.end());
    EXPECT_EQ(ReadSetting(key, c.name), c.value) << "held open: " << std::string(name.begin(), name.end());
  }

  // Never opened, so the read has to give nothing although the value still exists under the test
  // key.
  h::RegistryKey closed;
  EXPECT_EQ(ReadSetting(closed, u"Seven"), std::nullopt) << "a key that is not open";
  h::DeleteRegistryKey(h::RegistryRoot::kCurrentUser, kTestKey);
  EXPECT_EQ(ReadSetting(kTestKey, u"Seven"), std::nullopt) << "the key deleted";
}

}  // namespace
