// handset reg get|set|del|list: reads and writes the device's registry from the host.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Command.h"
#include "RequireDevice.h"
#include "handset/Errors.h"
#include "handset/Registry.h"
#include "handset/Text.h"

namespace handset::cli {

namespace {

int Usage(const char* problem) { return UsageError("reg", problem); }

// Hides the function of the same name in the outer namespace to give some codes a wording that
// fits the registry. The fallback has to be qualified with handset::, or it would call itself
// without end.
std::string ErrorText(uint32_t code) {
  switch (code) {
    case kErrorFileNotFound: return "not found";
    case kErrorKeyDeleted: return "the key was deleted";
    case kErrorInvalidParameter: return "invalid name or data";
    case kErrorWriteFault: return "the registry could not be written";
    case kErrorTimeout: return "the registry stayed busy";
    case kErrorUnsupportedType: return "the value has another type";
    case kErrorBadDatabase: return "registry.sqlite is damaged: " + RegistryFailureReason();
    default: return handset::ErrorText(code);
  }
}

// A key argument: "HKCU\Software\Tarvel" gives the root and "Software\Tarvel".
struct KeyName {
  RegistryRoot root;
  std::u16string path;
  std::string text;  // as given, for messages
};

bool ParseKey(const std::string& arg, KeyName& key) {
  std::u16string text = Utf8ToUtf16(arg);
  size_t cut = text.find(u'\\');
  if (!ParseRegistryRoot(text.substr(0, cut), key.root)) return false;
  key.path = cut == std::u16string::npos ? std::u16string() : text.substr(cut + 1);
  key.text = TerminalText(text);
  return true;
}

// Prints the failure itself, so callers just pass on a nonzero result without a message of their
// own.
int OpenKey(const KeyName& name, RegistryKey& key) {
  uint32_t e = RegistryKey::Open(name.root, name.path, key);
  if (e == kErrorSuccess) return 0;
  std::fprintf(stderr, "handset reg: key %s: %s\n", name.text.c_str(), ErrorText(e).c_str());
  return 1;
}

// Reads the bytes as UTF-16 units. An odd last byte is dropped, so 5 bytes give 2 units, and
// terminators at the end are cut while zeros inside the text stay.
std::u16string TextOf(const std::vector<uint8_t>& data) {
  std::u16string text(data.size() / 2, u'\0');
  if (!text.empty()) std::memcpy(text.data(), data.data(), text.size() * 2);
  while (!text.empty() && text.back() == u'\0') text.pop_back();
  return text;
}

std::string TypeName(uint32_t type) {
  switch (type) {
    case kRegSz: return "REG_SZ";
    case kRegDword: return "REG_DWORD";
    case kRegBinary: return "REG_BINARY";
    case kRegNone: return "REG_NONE";
    default: return "REG_TYPE_" + std::to_string(type);
  }
}

// The data of a value as `get` prints it: text, decimal number, or hex bytes.
std::string DataText(uint32_t type, const std::vector<uint8_t>& data) {
  // A text as a terminal shows it: its control characters escaped.
  if (type == kRegSz) return TerminalText(TextOf(data));
  if (type == kRegDword && data.size() == 4) {
    uint32_t v;
    std::memcpy(&v, data.data(), 4);
    return std::to_string(v);
  }
  return HexText(data.data(), data.size());
}

// The same for a listing line, with the number also in hex.
std::string ListedData(uint32_t type, const std::vector<uint8_t>& data) {
  if (type == kRegDword && data.size() == 4) {
    uint32_t v;
    std::memcpy(&v, data.data(), 4);
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%x", v);
    return std::to_string(v) + " (" + hex + ")";
  }
  return DataText(type, data);
}

std::string ValueLabel(const std::u16string& name) { return name.empty() ? "(default)" : TerminalText(name); }

// Asks by rising index until the call no longer succeeds; a key without values prints nothing.
void PrintValues(const RegistryKey& key) {
  std::u16string name;
  uint32_t type = 0;
  std::vector<uint8_t> data;
  for (uint32_t i = 0; key.EnumValue(i, name, &type, &data) == kErrorSuccess; ++i)
    std::printf("    %s    %s    %s\n", ValueLabel(name).c_str(), TypeName(type).c_str(), ListedData(type, data).c_str());
}

// Prints the key's path, its values, then its subkeys: whole subtrees when recursive, otherwise
// just the path of each direct child.
void PrintKey(const RegistryKey& key, bool recursive) {
  std::printf("%s\n", TerminalText(key.FullPath()).c_str());
  PrintValues(key);
  std::vector<std::u16string> subkeys;
  std::u16string name;
  // The names are collected before any child is opened, so a key deleted during a long recursion
  // cannot shift the indexes of this loop.
  for (uint32_t i = 0; key.EnumSubKey(i, name) == kErrorSuccess; ++i) subkeys.push_back(name);
  for (const std::u16string& sub : subkeys) {
    RegistryKey child;
    if (key.OpenSubKey(sub, child) != kErrorSuccess) continue;  // deleted meanwhile
    if (recursive)
      PrintKey(child, true);
    else
      std::printf("%s\n", TerminalText(child.FullPath()).c_str());
  }
}

int Get(const std::vector<std::string>& args) {
  if (args.empty() || args.size() > 2) return Usage("get takes KEY [VALUE]");
  KeyName name;
  if (!ParseKey(args[0], name)) return Usage("unknown registry root");
  RegistryKey key;
  if (int rc = OpenKey(name, key)) return rc;
  if (args.size() == 1) {
    PrintValues(key);
    return 0;
  }
  std::u16string value = Utf8ToUtf16(args[1]);
  uint32_t type = 0, size = 0;
  uint32_t e = key.QueryValue(value, &type, nullptr, &size);
  std::vector<uint8_t> data(size);
  // The value may grow between the two queries; ask again with the size reported.
  while (e == kErrorSuccess || e == kErrorMoreData) {
    data.resize(size);
    e = key.QueryValue(value, &type, data.data(), &size);
    if (e == kErrorSuccess) {
      data.resize(size);
      std::printf("%s\n", DataText(type, data).c_str());
      return 0;
    }
  }
  std::fprintf(stderr, "handset reg: value '%s' in %s: %s\n", TerminalText(Utf8ToUtf16(args[1])).c_str(), name.text.c_str(), ErrorText(e).c_str());
  return 1;
}

// Accepts the signed and the unsigned 32-bit range, so -1 and 4294967295 both store 0xFFFFFFFF.
// Base 0 lets the prefix choose: 0x10 is 16, and a leading zero means octal, so 010 is 8.
bool ParseDword(const std::string& text, uint32_t& value) {
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  long long v = std::strtoll(text.c_str(), &end, 0);
  // errno catches numbers too large even for 64 bits, and *end catches trailing characters, as in
  // "12x".
  if (errno != 0 || *end != '\0' || v < INT32_MIN || v > static_cast<long long>(UINT32_MAX)) return false;
  value = static_cast<uint32_t>(v);  // a negative number is stored as the handset stores it
  return true;
}

// Pairs digits into bytes; high holds the first digit of a pair, or -1 between bytes. "0a:1b"
// gives 0x0a and 0x1b, while "0:a" is refused. Empty text gives no bytes and succeeds.
bool ParseHex(const std::string& text, std::vector<uint8_t>& data) {
  int high = -1;
  for (char c : text) {
    if (c == ' ' || c == ',' || c == ':') {
      if (high >= 0) return false;  // separators only between whole bytes
      continue;
    }
    int digit = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                                              : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
    if (digit < 0) return false;
    if (high < 0) {
      high = digit;
    } else {
      data.push_back(static_cast<uint8_t>(high << 4 | digit));
      high = -1;
    }
  }
  // A digit left without its partner, as in "0a1", makes the whole text invalid.
  return high < 0;
}

int Set(const std::vector<std::string>& args) {
  std::vector<std::string> positional;
  uint32_t type = kRegNone;
  std::vector<uint8_t> data;
  int kinds = 0;
  bool options = true;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (options && a == "--") {
      options = false;
    } else if (options && (a == "--sz" || a == "--dword" || a == "--binary")) {
      if (i + 1 >= args.size()) return Usage((a + " needs a value").c_str());
      const std::string& v = args[++i];
      ++kinds;
      data.clear();
      if (a == "--sz") {
        type = kRegSz;
        std::u16string text = Utf8ToUtf16(v);
        text.push_back(u'\0');
        data.resize(text.size() * 2);
        std::memcpy(data.data(), text.data(), data.size());
      } else if (a == "--dword") {
        type = kRegDword;
        uint32_t n = 0;
        if (!ParseDword(v, n)) return Usage("--dword takes a number from -2147483648 to 4294967295 (0x.. for hex)");
        data.resize(4);
        std::memcpy(data.data(), &n, 4);
      } else {
        type = kRegBinary;
        if (!ParseHex(v, data)) return Usage("--binary takes hex bytes such as 0a1bff");
      }
    } else if (options && a.size() > 1 && a[0] == '-') {
      return Usage(("unknown option " + a).c_str());
    } else {
      positional.push_back(a);
    }
  }
  if (positional.size() != 2) return Usage("set takes KEY VALUE");
  if (kinds != 1) return Usage("set takes exactly one of --sz, --dword, --binary");
  KeyName name;
  if (!ParseKey(positional[0], name)) return Usage("unknown registry root");
  RegistryKey key;
  uint32_t e = RegistryKey::Create(name.root, name.path, key);
  if (e == kErrorSuccess)
    e = key.SetValue(Utf8ToUtf16(positional[1]), type, data.data(), static_cast<uint32_t>(data.size()));
  if (e != kErrorSuccess) {
    std::fprintf(stderr, "handset reg: cannot set '%s' in %s: %s\n", TerminalText(Utf8ToUtf16(positional[1])).c_str(), name.text.c_str(),
                 ErrorText(e).c_str());
    return 1;
  }
  return 0;
}

int Del(const std::vector<std::string>& args) {
  if (args.empty() || args.size() > 2) return Usage("del takes KEY [VALUE]");
  KeyName name;
  if (!ParseKey(args[0], name)) return Usage("unknown registry root");
  if (args.size() == 1) {
    uint32_t e = DeleteRegistryKey(name.root, name.path);
    if (e == kErrorInvalidParameter && name.path.find_first_not_of(u'\\') == std::u16string::npos) {
      std::fprintf(stderr, "handset reg: a root key cannot be deleted\n");
      return 1;
    }
    if (e != kErrorSuccess) {
      std::fprintf(stderr, "handset reg: key %s: %s\n", name.text.c_str(), ErrorText(e).c_str());
      return 1;
    }
    return 0;
  }
  RegistryKey key;
  if (int rc = OpenKey(name, key)) return rc;
  uint32_t e = key.DeleteValue(Utf8ToUtf16(args[1]));
  if (e != kErrorSuccess) {
    std::fprintf(stderr, "handset reg: value '%s' in %s: %s\n", TerminalText(Utf8ToUtf16(args[1])).c_str(), name.text.c_str(), ErrorText(e).c_str());
    return 1;
  }
  return 0;
}

int List(const std::vector<std::string>& args) {
  bool recursive = false;
  std::vector<std::string> positional;
  for (const std::string& a : args) {
    // A lone "-" is no option and counts as the key.
    if (a == "-r" || a == "--recursive")
      recursive = true;
    else if (a.size() > 1 && a[0] == '-')
      return Usage(("unknown option " + a).c_str());
    else
      positional.push_back(a);
  }
  if (positional.size() > 1) return Usage("list takes [-r] [KEY]");
  // Without a key the three roots are listed, by name only unless -r asks for their contents.
  if (positional.empty()) {
    for (RegistryRoot root : {RegistryRoot::kClassesRoot, RegistryRoot::kCurrentUser, RegistryRoot::kLocalMachine}) {
      RegistryKey key;
      if (RegistryKey::Open(root, u"", key) != kErrorSuccess) {
        std::fprintf(stderr, "handset reg: the registry cannot be opened\n");
        return 1;
      }
      if (recursive)
        PrintKey(key, true);
      else
        std::printf("%s\n", TerminalText(key.FullPath()).c_str());
    }
    return 0;
  }
  KeyName name;
  if (!ParseKey(positional[0], name)) return Usage("unknown registry root");
  RegistryKey key;
  if (int rc = OpenKey(name, key)) return rc;
  PrintKey(key, recursive);
  return 0;
}

int Reg(const Invocation& inv) {
  if (inv.args.empty()) return ShowUsage("reg");
  if (!RequireDevice("reg")) return 1;
  const std::string& action = inv.args[0];
  std::vector<std::string> rest(inv.args.begin() + 1, inv.args.end());
  if (action == "get") return Get(rest);
  if (action == "set") return Set(rest);
  if (action == "del") return Del(rest);
  if (action == "list") return List(rest);
  return Usage(("unknown action " + action).c_str());
}

const Command regCommand("reg",
                         "get KEY [VALUE]\n"
                         "set KEY VALUE (--sz TEXT | --dword N | --binary HEX)\n"
                         "del KEY [VALUE]\n"
                         "list [-r] [KEY]",
                         "Reads and writes the device's registry.\n"
                         "get prints a value (every value of the key without VALUE), set writes one, del\n"
                         "deletes a value or a whole key, list prints the subkeys (-r: every key below, with\n"
                         "its values).",
                         Reg,
                         "KEY is ROOT\\PATH with ROOT one of HKEY_CLASSES_ROOT (HKCR), HKEY_CURRENT_USER\n"
                         "(HKCU), HKEY_LOCAL_MACHINE (HKLM); an empty VALUE (\"\") names the key's default\n"
                         "value. --dword takes -2147483648 to 4294967295 (0x.. for hex), --binary hex bytes\n"
                         "such as 0a1bff.");

}  // namespace
}  // namespace handset::cli
