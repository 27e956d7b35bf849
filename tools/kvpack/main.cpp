// kvpack: makes the key pair of the update server, builds signed update sets and checks them.
//
//   kvpack keygen DIR
//   kvpack build --key KEYFILE --version MAJOR.MINOR --base URL --out DIR [--list-format 1|2] FILE...
//   kvpack sign [--list-format 1|2] --key KEYFILE DIR
// The signed list gives each file's size (format 2); format 1 leaves the sizes out, for
// handsets whose upgrade program reads only lists without them.
//   kvpack verify --pub PUBFILE DIR
#include <openssl/evp.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "CKvConf.h"
#include "CUpdateSet.h"
#include "SetAddress.h"
#include "handset/CommandLine.h"
#include "handset/Crypto.h"
#include "handset/Device.h"
#include "handset/Text.h"

namespace fs = std::filesystem;

namespace {

// An Ed25519 private key in its raw form is a seed of 32 bytes. Keygen writes it as 64 hexadecimal
// digits on the first line of update.key, and LoadSecretKey turns that line back into a key for
// build and sign.
constexpr size_t kSeedSize = 32;

// An empty result accepts the value, other text is the error shown. Since build and sign both use
// this check, their code compares with "1" alone and takes the rest as format 2.
std::string CheckFormat(const handset::CommandLineOption&, const std::string& format) {
  return format == "1" || format == "2" ? "" : "--list-format is 1 or 2, not '" + format + "'";
}

constexpr handset::CommandSyntax kKeygen = {
    .name = "kvpack keygen",
    .synopsis = "DIR",
    .summary = "Makes the update key pair in DIR: update.key, the private key that signs sets (kept\n"
               "by the publisher alone), and update.pub, the text the handset's \"UpdateKey\"\n"
               "under HKLM\\SOFTWARE\\Tarvel holds. A folder that already holds a pair is left alone.",
    .options = {},
    .minOperands = 1,
    .maxOperands = 1,
    .brief = "make the update key pair",
};
constexpr handset::CommandLineOption kBuildOptions[] = {
    {"key", 'k', "KEYFILE", "the private key made by kvpack keygen"},
    {"version", 0, "MAJOR.MINOR", "the set's version, each part 0 to 65535 (such as 2.0)"},
    {"base", 0, "URL", "the address the set's files are fetched from"},
    {"out", 'o', "DIR", "the folder to write the set into"},
    {"list-format", 0, "1|2", "2 (default) gives each file's size in the signed list; 1\nleaves the sizes out, "
                              "for handsets that read only such lists", CheckFormat},
};
// Neither the needed options nor the limit on files is stated here: Build checks for each needed
// option and refuses more than 65535 files.
constexpr handset::CommandSyntax kBuild = {
    .name = "kvpack build",
    .synopsis = "--key KEYFILE --version MAJOR.MINOR --base URL --out DIR [--list-format 1|2] FILE...",
    .summary = "Writes a signed update set into DIR: the files, the configuration kvcon.inf that\n"
               "names them under the base address, and the signed list kvcon.mft.",
    .options = kBuildOptions,
    .brief = "write a signed update set",
};
constexpr handset::CommandLineOption kSignOptions[] = {
    {"key", 'k', "KEYFILE", "the private key made by kvpack keygen"},
    {"list-format", 0, "1|2", "as for build", CheckFormat},
};
constexpr handset::CommandSyntax kSign = {
    .name = "kvpack sign",
    .synopsis = "[--list-format 1|2] --key KEYFILE DIR",
    .summary = "Signs again the set in DIR whose kvcon.inf was edited by hand (its names are listed\n"
               "as they are).",
    .options = kSignOptions,
    .minOperands = 1,
    .maxOperands = 1,
    .brief = "sign a set whose configuration was edited",
};
constexpr handset::CommandLineOption kVerifyOptions[] = {
    {"pub", 'p', "PUBFILE", "the public key made by kvpack keygen (update.pub)"},
};
constexpr handset::CommandSyntax kVerify = {
    .name = "kvpack verify",
    .synopsis = "--pub PUBFILE DIR",
    .summary = "Checks the set in DIR as the handset does: the signature of its list, its\n"
               "configuration and every file.",
    .options = kVerifyOptions,
    .details = "Exit status: 0 verified, 1 not (with the reason).",
    .minOperands = 1,
    .maxOperands = 1,
    .brief = "check a set as the handset does",
};
// main tells the subcommands apart by the addresses of these objects, and whatever it does not
// compare falls through to Verify. A new subcommand needs an entry here and a branch there.
constexpr const handset::CommandSyntax* kCommands[] = {&kKeygen, &kBuild, &kSign, &kVerify};
constexpr handset::SubcommandSet kKvpack = {
    .name = "kvpack",
    .summary = "Makes the update server's key pair, builds signed update sets and checks them.",
    .subcommands = kCommands,
    .details = "Exit status: 0 done, 1 a set that does not verify, 2 an error.",
};

// "--NAME is needed" for an option the subcommand cannot do without; 2.
int Missing(const handset::CommandSyntax& syntax, const char* option) {
  return handset::CommandLineError(syntax, std::string("--") + option + " is needed");
}

// Reads the whole file into memory. An empty file counts as read: inserting nothing sets the fail
// bit of s, not of in, so the result is true with out empty.
bool ReadFile(const fs::path& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  out = s.str();
  return !in.bad();
}

// Written beside and renamed over, so a reader never sees half a file.
bool WriteFile(const fs::path& path, std::string_view data, fs::perms perms = fs::perms::owner_read |
                                                                              fs::perms::owner_write |
                                                                              fs::perms::group_read |
                                                                              fs::perms::others_read) {
  // The temporary file lies in the same folder, so the rename stays within one file system and
  // replaces the old file in one step.
  fs::path tmp = path;
  tmp += ".tmp";
  std::error_code ec;
  // A leftover from an interrupted run would make the open below fail, since O_EXCL insists on
  // creating the file.
  fs::remove(tmp, ec);
  {
    // The permissions apply from the moment the file is created, so the private key is at no time
    // readable by others; the process's umask can only take bits away.
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL, static_cast<mode_t>(perms));
    if (fd < 0) return false;
    const char* p = data.data();
    size_t left = data.size();
    // A single write may take fewer bytes than asked, so the loop goes on from where the last one
    // stopped. Empty data skips it and leaves an empty file.
    while (left > 0) {
      ssize_t n = ::write(fd, p, left);
      if (n <= 0) {
        ::close(fd);
        fs::remove(tmp, ec);
        return false;
      }
      p += n;
      left -= static_cast<size_t>(n);
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
      fs::remove(tmp, ec);
      return false;
    }
  }
  // Renamed only after the data was synced and the file closed; the other way round, a crash could
  // leave the final name on a file whose contents never reached the disk.
  fs::rename(tmp, path, ec);
  if (ec) fs::remove(tmp, ec);
  return !ec;
}

// Text without a line feed is taken whole, because find then gives npos. Carriage returns and
// blanks at the end are dropped, so a key file saved with CRLF line ends still parses.
std::string FirstLine(const std::string& text) {
  std::string line = text.substr(0, text.find('\n'));
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
  return line;
}

// The caller owns the key returned and frees it with EVP_PKEY_free. On null, error holds the
// message to print.
EVP_PKEY* LoadSecretKey(const fs::path& keyFile, std::string& error) {
  std::string text;
  uint8_t seed[kSeedSize];
  if (!ReadFile(keyFile, text)) {
    error = "cannot read the key file " + keyFile.string();
    return nullptr;
  }
  if (!ParseHex(FirstLine(text), seed, sizeof seed)) {
    error = keyFile.string() + " is not a key file made by kvpack keygen";
    return nullptr;
  }
  EVP_PKEY* key = EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, seed, sizeof seed);
  // The key object holds its own copy by now, so the seed on the stack is wiped whether or not the
  // key was accepted.
  OPENSSL_cleanse(seed, sizeof seed);
  if (key == nullptr) error = "the key in " + keyFile.string() + " cannot be used";
  return key;
}

// The signature buffer must have room for kEd25519SignatureSize bytes. No digest is named because
// Ed25519 does its own hashing and takes the message in one call, which is why the whole list is
// built in memory first.
bool Sign(EVP_PKEY* key, std::string_view message, uint8_t* signature) {
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  size_t length = handset::kEd25519SignatureSize;
  bool ok = context != nullptr && EVP_DigestSignInit(context, nullptr, nullptr, nullptr, key) == 1 &&
            EVP_DigestSign(context, signature, &length, reinterpret_cast<const unsigned char*>(message.data()),
                           message.size()) == 1 &&
            length == handset::kEd25519SignatureSize;
  EVP_MD_CTX_free(context);
  return ok;
}

int Keygen(const handset::CommandLineArguments& args) {
  fs::path dir = args.operands[0];
  std::error_code ec;
  fs::create_directories(dir, ec);
  // Either file alone is enough to stop. A new private key would make signatures that do not
  // verify with the update.pub already given to handsets.
  if (fs::exists(dir / "update.key") || fs::exists(dir / "update.pub")) {
    std::fprintf(stderr, "kvpack: %s already holds a key pair; nothing was written\n", dir.c_str());
    return 2;
  }
  EVP_PKEY* key = nullptr;
  EVP_PKEY_CTX* context = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
  bool ok = context != nullptr && EVP_PKEY_keygen_init(context) == 1 && EVP_PKEY_keygen(context, &key) == 1;
  EVP_PKEY_CTX_free(context);
  uint8_t seed[kSeedSize], pub[handset::kEd25519PublicKeySize];
  size_t seedLength = sizeof seed, pubLength = sizeof pub;
  // The lengths go in as the room in each buffer. When an earlier step failed, the short circuit
  // keeps a null key from being used here.
  ok = ok && EVP_PKEY_get_raw_private_key(key, seed, &seedLength) == 1 &&
       EVP_PKEY_get_raw_public_key(key, pub, &pubLength) == 1;
  EVP_PKEY_free(key);
  if (!ok) {
    std::fprintf(stderr, "kvpack: cannot make a key pair\n");
    return 2;
  }
  std::string secret = ToHex(seed, sizeof seed) + "\n";
  OPENSSL_cleanse(seed, sizeof seed);
  // The private key goes first, readable and writable by its owner alone; if that fails, no public
  // key is written.
  bool written = WriteFile(dir / "update.key", secret, fs::perms::owner_read | fs::perms::owner_write) &&
                 WriteFile(dir / "update.pub", ToHex(pub, sizeof pub) + "\n");
  // Wiped before the outcome is looked at, so the failure path clears the text as well.
  OPENSSL_cleanse(secret.data(), secret.size());
  if (!written) {
    std::fprintf(stderr, "kvpack: cannot write the key pair into %s\n", dir.c_str());
    return 2;
  }
  std::printf("%s\n", (dir / "update.pub").c_str());
  return 0;
}

// The signed list of the set in dir, from its kvcon.inf as it stands: with each file's size
// (format 2), or without (format 1) for handsets whose upgrade program reads no other.
bool WriteSignedList(const fs::path& dir, EVP_PKEY* key, int format, std::string& error) {
  CKvConf conf;
  std::u16string confPath = handset::Utf8ToUtf16((dir / "kvcon.inf").string());
  if (!conf.Load(confPath.c_str())) {
    error = "cannot read " + (dir / "kvcon.inf").string();
    return false;
  }
  // For version 2.0 in format 2 the list reads "KVSET 2", "version 2.0", then for each file
  // "sha256", its digest, its size and its name, and at the end "ed25519" with the signature. The
  // version is taken from kvcon.inf, not from the command line.
  std::string list = "KVSET " + std::to_string(format) + "\nversion " + std::to_string(conf.MajorVersion()) + "." +
                     std::to_string(conf.MinorVersion()) + "\n";
  // The configuration is listed like the files it names, so the signature covers it too.
  std::vector<std::string> names{"kvcon.inf"};
  uint8_t record[kKvConfRecordSize];
  for (unsigned i = 0; i < conf.FileCount(); ++i) {
    conf.GetRecord(i, record);
    names.push_back(RecordName(record));
  }
  for (const std::string& name : names) {
    std::string data;
    // The list has one line per file, so a line feed in a name would split its entry in two.
    if (name.find('\n') != std::string::npos || name.empty()) {
      error = "a file name of the set cannot be listed";
      return false;
    }
    // Names are kept in the handset's code page. They are converted to UTF-8 only to find the file
    // on the host; the list gets the bytes as the record has them.
    if (!ReadFile(dir / handset::Utf16ToUtf8(handset::AnsiToWide(name)), data)) {
      error = "cannot read " + (dir / handset::Utf16ToUtf8(handset::AnsiToWide(name))).string();
      return false;
    }
    // The largest size that passes is 4294967295 bytes, the most that 32 bits can hold.
    if (data.size() > 0xFFFFFFFFu) {
      error = name + " is larger than a set's file may be (4 GiB)";
      return false;
    }
    handset::Sha256Digest digest = handset::Sha256Of(data.data(), data.size());
    list += "sha256 " + ToHex(digest.data(), digest.size()) + " ";
    if (format == 2) list += std::to_string(data.size()) + " ";
    list += name + "\n";
  }
  uint8_t signature[handset::kEd25519SignatureSize];
  // The signature covers every byte so far, the last line feed included, but not its own line.
  // Whatever is to be signed has to be added to the list before this call.
  if (!Sign(key, list, signature)) {
    error = "cannot sign the set";
    return false;
  }
  list += "ed25519 " + ToHex(signature, sizeof signature) + "\n";
  if (!WriteFile(dir / handset::Utf16ToUtf8(kUpdateListName), list)) {
    error = "cannot write the signed list into " + dir.string();
    return false;
  }
  return true;
}

// Leaves major and minor alone unless the text is accepted.
bool ParseVersionArg(const std::string& text, unsigned& major, unsigned& minor) {
  unsigned a = 0, b = 0;
  char extra = 0;
  // The extra character catches a tail: "2.0" fills two fields and passes, "2.0x" and "2.0.1" fill
  // three, and "2" fills one.
  if (std::sscanf(text.c_str(), "%u.%u%c", &a, &b, &extra) != 2 || a > 0xFFFF || b > 0xFFFF) return false;
  // The %u conversion also takes leading blanks and a sign, so "+2.0" gets past the line above and
  // is refused here.
  if (text.find_first_not_of("0123456789.") != std::string::npos) return false;
  major = a;
  minor = b;
  return true;
}

// Stores the low byte first, so 0x0102 becomes 02 01. Bits above the 16th are lost, which is why
// Build checks the version and the file count before it calls this.
void Put16(uint8_t* p, unsigned v) {
  p[0] = static_cast<uint8_t>(v & 0xFF);
  p[1] = static_cast<uint8_t>((v >> 8) & 0xFF);
}

// Arguments, addresses and names are all checked while the configuration is built in memory, so a
// refusal for one of these leaves the output folder untouched. Only then are the files copied,
// kvcon.inf written and the list signed, in that order.
int Build(const handset::CommandLineArguments& args) {
  // The values are dereferenced below without another check, so each needed option has to be
  // present first.
  for (const char* needed : {"key", "version", "base", "out"}) {
    if (!args.Has(needed)) return Missing(kBuild, needed);
  }
  const std::string keyFile = *args.Value("key"), version = *args.Value("version"), out = *args.Value("out");
  std::string base = *args.Value("base");
  const std::string format = args.Value("list-format").value_or("2");
  const std::vector<std::string>& files = args.operands;
  unsigned major = 0, minor = 0;
  if (!ParseVersionArg(version, major, minor)) {
    std::fprintf(stderr, "kvpack: the version must be MAJOR.MINOR, each 0 to 65535, such as 2.0\n");
    return 2;
  }
  while (!base.empty() && base.back() == '/') base.pop_back();
  std::string baseAnsi = handset::WideToAnsi(handset::Utf8ToUtf16(base));
  // Measured after conversion, because the header stores code page bytes and one character may
  // take two. The last byte of the field stays free for the ending zero.
  if (base.empty() || baseAnsi.size() >= kKvConfBaseSize) {
    std::fprintf(stderr, "kvpack: the base address must have 1 to %zu characters\n", kKvConfBaseSize - 1);
    return 2;
  }
  // The configuration and the signed list are fetched from the base address as well, so both
  // addresses must split properly even for a set that names no files.
  for (const char16_t* own : {kConfName, kUpdateListName}) {
    handset::UrlComponents parts;
    std::u16string address = SetFileAddress(baseAnsi, handset::WideToAnsi(own));
    if (!SplitSetAddress(address, parts)) {
      std::fprintf(stderr, "kvpack: the handset cannot fetch from the base address (%s)\n",
                   handset::Utf16ToUtf8(address).c_str());
      return 2;
    }
  }
  // The header stores the count in 16 bits.
  if (files.size() > 0xFFFF) {
    std::fprintf(stderr, "kvpack: a set holds at most 65535 files\n");
    return 2;
  }
  std::string error;
  // From here on, each early return has to free the key.
  EVP_PKEY* key = LoadSecretKey(keyFile, error);
  if (key == nullptr) {
    std::fprintf(stderr, "kvpack: %s\n", error.c_str());
    return 2;
  }

  // Filled with zeros, so header bytes that are not set below are zero, and the base address,
  // copied without a terminator, still ends in one.
  std::string conf(kKvConfHeaderSize, '\0');
  // Points into the buffer of conf and is good only until conf grows. All header fields, the file
  // count included, are therefore written before the loop appends the first record.
  auto* header = reinterpret_cast<uint8_t*>(conf.data());
  Put16(header + 8, major);
  Put16(header + 10, minor);
  Put16(header + 12, kKvConfHeaderSize);
  std::memcpy(header + 18, baseAnsi.data(), baseAnsi.size());
  Put16(header + 338, static_cast<unsigned>(files.size()));
  std::vector<std::string> names;
  for (const std::string& file : files) {
    bool lossy = false;
    // Only the last part of the path is kept, so "a/x.dat" and "b/x.dat" have the same name and
    // the second is refused below. A lossy conversion is refused because the record would then
    // name another file than the one copied.
    std::string name = handset::WideToAnsi(handset::Utf8ToUtf16(fs::path(file).filename().string()), &lossy);
    if (lossy || !IsPlainFileName(name)) {
      std::fprintf(stderr, "kvpack: %s cannot be a file of the set (its name must be a plain name of at most 63 bytes)\n",
                   file.c_str());
      EVP_PKEY_free(key);
      return 2;
    }
    if (IsReservedSetName(name)) {
      std::fprintf(stderr, "kvpack: %s cannot be a file of the set (the handset uses the name %s itself)\n",
                   file.c_str(), fs::path(file).filename().c_str());
      EVP_PKEY_free(key);
      return 2;
    }
    handset::UrlComponents parts;
    std::u16string address = SetFileAddress(baseAnsi, name);
    if (!SplitSetAddress(address, parts)) {
      std::fprintf(stderr, "kvpack: %s cannot be a file of the set (the handset cannot fetch its address %s)\n",
                   file.c_str(), handset::Utf16ToUtf8(address).c_str());
      EVP_PKEY_free(key);
      return 2;
    }
    // Compared without regard to case, so "Scan.dat" and "scan.dat" count as one name even where
    // the host keeps them as two files.
    for (const auto& earlier : names) {
      if (handset::EqualsNoCase(handset::AnsiToWide(earlier), handset::AnsiToWide(name))) {
        std::fprintf(stderr, "kvpack: %s is named twice\n", name.c_str());
        EVP_PKEY_free(key);
        return 2;
      }
    }
    names.push_back(name);
    // The name stands at the start of the record and zeros fill the rest; its length was bounded
    // by the plain name check above.
    std::string record(kKvConfRecordSize, '\0');
    std::memcpy(record.data(), name.data(), name.size());
    conf += record;
  }

  std::error_code ec;
  fs::create_directories(out, ec);
  bool ok = !ec;
  // Stops at the first failure; files copied before it stay in the output folder.
  for (size_t i = 0; ok && i < files.size(); ++i) {
    std::string data;
    // The source is read in full before anything is written, so a file that already lies in the
    // output folder can be named as a source.
    ok = ReadFile(files[i], data) && WriteFile(fs::path(out) / fs::path(files[i]).filename(), data);
    if (!ok) error = "cannot copy " + files[i] + " into " + out;
  }
  if (ok) {
    ok = WriteFile(fs::path(out) / "kvcon.inf", conf);
    if (!ok) error = "cannot write kvcon.inf into " + out;
  }
  // Comes last because WriteSignedList reads kvcon.inf and each file back from the output folder:
  // what it signs are the bytes on disk, not those in memory.
  ok = ok && WriteSignedList(out, key, format == "1" ? 1 : 2, error);
  EVP_PKEY_free(key);
  if (!ok) {
    std::fprintf(stderr, "kvpack: %s\n", error.c_str());
    return 2;
  }
  std::printf("%s: version %u.%u, %zu files, signed\n", out.c_str(), major, minor, files.size());
  return 0;
}

// Signs a set whose kvcon.inf was edited by hand; its names are listed as they are (the
// handset still refuses a name that is not plain).
int SignCommand(const handset::CommandLineArguments& args) {
  if (!args.Has("key")) return Missing(kSign, "key");
  const int format = args.Value("list-format").value_or("2") == "1" ? 1 : 2;
  std::string error;
  EVP_PKEY* key = LoadSecretKey(*args.Value("key"), error);
  // Error holds the message of whichever step failed, as a key that did not load skips the
  // signing.
  bool ok = key != nullptr && WriteSignedList(args.operands[0], key, format, error);
  // EVP_PKEY_free accepts null, so a failed load needs no separate path.
  EVP_PKEY_free(key);
  if (!ok) {
    std::fprintf(stderr, "kvpack: %s\n", error.c_str());
    return 2;
  }
  return 0;
}

// The text follows "not verified: " in Verify's output. The return after the switch serves a fault
// that has no case here.
const char* Reason(const SetCheck& check) {
  switch (check.fault) {
    case kSetOk: return "verified";
    case kSetNoKey: return "the public key is not a key made by kvpack keygen";
    case kSetNoList: return "the set has no signed list (kvcon.mft)";
    case kSetBadSignature: return "the signature does not verify with this key";
    case kSetBadList: return "the signed list is damaged";
    case kSetConfMismatch: return "kvcon.inf does not match the signed list";
    case kSetBadName: return "a file name is not a plain file name";
    case kSetFileMismatch: return "a file does not match the signed list";
    case kSetReservedName: return "a file name is one the handset uses itself";
  }
  return "not verified";
}

// A set that fails gives 1 with the reason on standard output; a missing --pub is a usage error
// and gives 2.
int Verify(const handset::CommandLineArguments& args) {
  if (!args.Has("pub")) return Missing(kVerify, "pub");
  const std::string& dir = args.operands[0];
  std::string text;
  uint8_t pub[handset::kEd25519PublicKeySize];
  // A key file that cannot be read or parsed does not end the command here. CheckSigned gets a
  // null key instead, and its result is reported like any other fault.
  bool haveKey = ReadFile(*args.Value("pub"), text) && ParseHex(FirstLine(text), pub, sizeof pub);
  // Joining an empty name adds the closing separator, so "set" becomes "set/" and file names can
  // be appended directly.
  std::u16string folder = handset::Utf8ToUtf16((fs::path(dir) / "").string());
  CKvConf conf;
  SetCheck check;
  if (!conf.Load((folder + u"kvcon.inf").c_str())) {
    std::printf("%s: not verified: the set has no readable kvcon.inf\n", dir.c_str());
    return 1;
  }
  CUpdateSet set;
  check = set.CheckSigned(folder, conf, haveKey ? pub : nullptr);
  // The files are checked only after the signed list has passed, with the same CUpdateSet object,
  // so the order of the two calls matters.
  if (check.fault == kSetOk) check = set.CheckFiles(folder);
  if (check.fault != kSetOk) {
    std::printf("%s: not verified: %s%s%s\n", dir.c_str(), Reason(check), check.file.empty() ? "" : ": ",
                handset::Utf16ToUtf8(handset::AnsiToWide(check.file)).c_str());
    return 1;
  }
  std::printf("%s: verified: version %u.%u, %u files\n", dir.c_str(), conf.MajorVersion(), conf.MinorVersion(),
              conf.FileCount());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // A host tool: its paths are host paths, also when a device is chosen for the handset.
  handset::Device::Use({});
  // A status is already set when parsing has settled the outcome, and no subcommand runs then.
  handset::SubcommandArguments command = handset::ParseSubcommandLine(kKvpack, argc, argv);
  if (command.exitStatus) return *command.exitStatus;
  if (command.subcommand == &kKeygen) return Keygen(command.arguments);
  if (command.subcommand == &kBuild) return Build(command.arguments);
  if (command.subcommand == &kSign) return SignCommand(command.arguments);
  return Verify(command.arguments);
}
