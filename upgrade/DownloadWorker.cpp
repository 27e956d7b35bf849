// The download worker's steps and the fetch of one address.
#include "DownloadWorker.h"

#include "CIOFile.h"
#include "CKvConf.h"
#include "CUpdateJournal.h"
#include "CUpdateSet.h"
#include "FolderFiles.h"
#include "LanguageFormat.h"
#include "PlatformType.h"
#include "ServerSetting.h"
#include "SetAddress.h"
#include "UpgradeApp.h"
#include "handset/Controls.h"
#include "handset/Errors.h"
#include "handset/FileStore.h"
#include "handset/Process.h"
#include "handset/Registry.h"
#include "handset/Text.h"

namespace {

// Runs the download on its own thread, from the installed configuration to starting Swapit.exe.
// The worker brings up a link, fetches the server's configuration and signed list, checks them,
// then fetches and checks the files. Each fetch opens and closes its own internet session
// according to the mode chosen with the link. Progress goes to the window's controls through sent
// messages, and outcomes are posted to the main thread, with the name of a refused file passed
// through the application object under a lock.
constexpr size_t kMaxDialUp = 20;
constexpr uint32_t kConnectWait = 60000;
constexpr uint32_t kPiece = 1024;
constexpr size_t kMaxText = 254;
constexpr size_t kMaxProxyName = 255;
constexpr char16_t kGprsEntry[] = u"移动梦网(GPRS)";

CUpgradeApp& App() { return CUpgradeApp::Get(); }

void SetStatus(const std::u16string& text) {
  if (App().status) handset::SendMessage(App().status, handset::kWmSetText, 0, reinterpret_cast<intptr_t>(text.c_str()));
}
void AddLog(const std::u16string& text) {
  if (App().log) handset::SendMessage(App().log, handset::kLbAddString, 0, reinterpret_cast<intptr_t>(text.c_str()));
}
void SetProgress(int position) {
  if (App().progress) handset::SendMessage(App().progress, handset::kPbmSetPos, static_cast<uintptr_t>(position), 0);
}
// A text of the section formatted with one value, at most 254 characters.
std::u16string Formatted(UpgradeText text, TextArg value) {
  std::u16string format = App().Text(text);
  char16_t out[kMaxText + 1];
  FormatLanguageText(out, std::size(out), format.c_str(), text.Default(), {value});
  return out;
}
void Post(uint32_t message, uintptr_t wParam = 0) { handset::PostThreadMessage(App().mainThread, message, wParam, 0); }

// The address a failure message names (see CUpgradeApp::triedAddress).
void SetTried(const std::u16string& address) {
  handset::CriticalSectionLock hold(App().refusedLock);
  App().triedAddress = address;
}
// The server's folder of a base address, for a set refused after it was fetched.
std::u16string FolderAddress(const std::string& base) { return handset::AnsiToWide(base) + u"/"; }

// The name is stored before the message is posted, so it is already in place when the main thread
// handles kSetRefused.
void Refuse(uintptr_t reason, const std::string& file) {
  {
    handset::CriticalSectionLock hold(App().refusedLock);
    App().refusedFile = handset::AnsiToWide(file);
  }
  Post(kSetRefused, reason);
}

handset::InternetHandle OpenSession(const DownloadWorker& worker) {
  using namespace handset;
  InternetHandle session = nullptr;
  if (worker.mode == kModeDirect || worker.mode == kModeDesktop) {
    session = InternetOpen(kUserAgent, kInternetOpenTypeDirect, u"", u"", 0);
  } else if (App().platformType == kPlatformSmartphone) {
    std::u16string proxy = worker.proxyName.empty() ? FallbackProxy() : worker.proxyName;
    session = InternetOpen(kUserAgent, kInternetOpenTypeProxy, proxy, u"", 0);
  } else if (App().platformType == kPlatformPocketPc) {
    session = InternetOpen(kUserAgent, kInternetOpenTypePreconfig, u"", u"", 0);
  }
  if (session) {
    const uint32_t timeout = ReceiveTimeout();
    InternetSetOption(session, kInternetOptionConnectTimeout, timeout);
    InternetSetOption(session, kInternetOptionReceiveTimeout, timeout);
    // Silence fails a fetch after the time-out, and so does a trickle below the floor.
    InternetSetOption(session, kInternetOptionFloorBytes, FloorBytes());
    InternetSetOption(session, kInternetOptionFloorPeriod, FloorPeriod());
  }
  return session;
}

// Writes the response body into target in pieces; false on any failure, also when the
// body ends before the length the server announced.
bool WriteBody(handset::InternetHandle request, const std::u16string& target, DownloadItem& item, uint32_t length) {
  CIOFile file;
  if (!file.Open(target, u"wb")) return false;
  if (!item.configuration) SetStatus(Formatted(u"msg_sdf", item.name));
  char buffer[kPiece];
  uint32_t pieces = 0;
  uint64_t written = 0;
  for (;;) {
    uint32_t read = 0;
    if (!handset::InternetReadFile(request, buffer, kPiece, &read)) {
      file.Close();
      return false;
    }
    if (read == 0) break;
    if (written + read > item.limit) item.tooLong = true;
    if (item.tooLong || file.Write(buffer, 1, read) != read) {
      file.Close();
      return false;
    }
    written += read;
    ++pieces;
    if (!item.configuration) SetProgress(ProgressAfterPiece(item, pieces, read < kPiece));
  }
  bool closed = file.Close();
  return closed && written == length;
}

// The installed copy's version, then the fetched copy loaded into the same object.
struct Versions {
  unsigned major = 0, minor = 0;
};

// Deletes what the run fetched into the update folder: the configuration, the signed list
// and, once the list was read, the set's files. Only a set handed to the applier stays.
void DropFetched(const std::u16string& folder, const CUpdateSet* set) {
  const std::u16string update = folder + u"Update\\";
  handset::DeleteFile(update + kConfName);
  handset::DeleteFile(update + kUpdateListName);
  if (set != nullptr)
    for (const std::string& name : set->Names()) handset::DeleteFile(update + handset::AnsiToWide(name));
}

// Deletes the files an earlier run left in the update folder (one the user left while it
// fetched, say), so that only this run's downloads lie there. Not while an applier works
// or an update that did not end may still need them.
void DropLeftovers(const std::u16string& folder) {
  std::unique_ptr<handset::NamedMutex> lock = CUpdateJournal::ClaimLock();
  if (!lock || CUpdateJournal::Pending(folder)) return;
  const std::u16string update = folder + kUpdateFolderName;
  for (const std::u16string& name : FileNamesIn(update)) handset::DeleteFile(update + u"\\" + name);
}

// Clearing the handle makes a second call harmless, which the worker's final clean-up needs after
// a run that has already released it.
void ReleaseConnection(DownloadWorker& worker) {
  if (worker.connection) handset::ConnMgrReleaseConnection(worker.connection);
  worker.connection = nullptr;
}

// Step 2 and 3: the link to use. False after posting the failure.
bool BringUpLink(DownloadWorker& worker) {
  using namespace handset;
  std::vector<DialUpConnection> open;
  EnumDialUpConnections(open, kMaxDialUp);
  bool desktop = false;
  for (const DialUpConnection& c : open) {
    if (c.entryName == kGprsEntry) HangUpDialUpConnection(c.handle);
    if (c.entryName == kDesktopLinkEntry) desktop = true;
  }
  if (desktop) {
    worker.mode = kModeDesktop;
    return true;
  }
  ReleaseConnection(worker);
  ConnectionRequest request;
  request.flags = kConnMgrProxyHttp | kConnMgrProxyWap | kConnMgrProxySocks4 | kConnMgrProxySocks5;
  request.priority = kConnMgrPriorityUserInteractive;
  request.exclusive = false;
  uint32_t status = kConnMgrStatusUnknown;
  if (ConnMgrEstablishConnectionSync(request, &worker.connection, kConnectWait, &status) != kSOk ||
      status != kConnMgrStatusConnected) {
    ReleaseConnection(worker);
    Post(kGprsFailed);
    return false;
  }
  SetStatus(App().Text(u"msg_netic"));
  std::u16string proxy;
  if (ConnMgrGetProxyInfo(worker.connection, proxy)) {
    worker.proxyName = proxy.substr(0, kMaxProxyName);
    worker.mode = kModeProxy;
  } else {
    worker.mode = kModeDirect;
  }
  return true;
}

void RunWorker(DownloadWorker& worker) {
  CUpgradeApp& app = App();
  const std::u16string& folder = app.programFolder;
  CKvConf conf;
  SetTried({});
  if (!conf.Load((folder + u"kvcon.inf").c_str())) {
    Post(kInstalledConfFailed);
    return;
  }
  SetProgress(4);
  DropLeftovers(folder);
  if (!BringUpLink(worker)) return;

  std::u16string loading = app.Text(u"msg_dcf");
  SetStatus(loading);
  AddLog(loading);
  // The user's update server stands in for the installed configuration's address.
  const std::string base = UpdateBase(conf.BaseAddress());
  AddLog(Formatted(u"msg_srvl", handset::AnsiToWide(base)));
  DownloadItem confItem;
  confItem.configuration = true;
  confItem.name = u"kvcon.inf";
  confItem.limit = kMaxConfBytes;
  const std::u16string confAddress = SetFileAddress(base, "kvcon.inf");
  SetTried(confAddress);
  if (Fetch(worker, confAddress, folder + u"update\\kvcon.inf", confItem) != 0) {
    Post(kServerConfFailed);
    return;
  }
  AddLog(app.Text(u"msg_dcfc"));
  SetProgress(7);

  Versions installed{conf.MajorVersion(), conf.MinorVersion()};
  if (!conf.Load((folder + u"update\\kvcon.inf").c_str())) {
    DropFetched(folder, nullptr);
    return;
  }
  if (!IsNewerVersion(installed.major, installed.minor, conf.MajorVersion(), conf.MinorVersion())) {
    DropFetched(folder, nullptr);
    Post(kNotNewer);
    return;
  }

  // The set's signed list comes from the same folder as its configuration.
  DownloadItem listItem;
  listItem.configuration = true;
  listItem.name = kUpdateListName;
  listItem.limit = kMaxListBytes;
  uint8_t key[handset::kEd25519PublicKeySize];
  bool haveKey = ReadUpdateKey(key);
  const std::u16string listAddress = SetFileAddress(base, handset::WideToAnsi(kUpdateListName));
  SetTried(listAddress);
  if (Fetch(worker, listAddress, folder + u"Update\\" + kUpdateListName, listItem) != 0) {
    DropFetched(folder, nullptr);
    Refuse(haveKey ? kSetNoList : kSetNoKey, {});
    return;
  }
  CUpdateSet set;
  SetCheck check = set.CheckSigned(folder + u"Update\\", conf, haveKey ? key : nullptr);
  if (check.fault == kSetOk) check = set.CheckDestinations(folder);
  if (check.fault != kSetOk) {
    SetTried(FolderAddress(base));
    DropFetched(folder, nullptr);
    Refuse(check.fault, check.file);
    return;
  }

  int total = conf.FileCount();
  AddLog(Formatted(u"msg_fnbd", total));
  for (const std::string& name : set.Names()) AddLog(u"Dateien:" + handset::AnsiToWide(name));
  SetProgress(9);
  const std::string fileBase = UpdateBase(conf.BaseAddress());
  std::string failed;
  std::u16string failedAddress;
  uintptr_t failure = kSetFetchFailed;
  for (int i = 0; i < total; ++i) {
    const std::string& name = set.Names()[static_cast<size_t>(i)];
    DownloadItem item;
    item.total = total;
    item.index = i;
    item.name = handset::AnsiToWide(name);
    item.limit = set.FetchLimit(name);
    const std::u16string address = SetFileAddress(fileBase, name);
    if (Fetch(worker, address, folder + u"Update\\" + item.name, item) != 0 && failed.empty()) {
      failed = name;
      failedAddress = address;
      // More than its list gives cannot be the listed file.
      if (item.tooLong) failure = kSetFileMismatch;
    }
  }
  // A set is used whole or not at all.
  if (!failed.empty()) {
    SetTried(failedAddress);
    DropFetched(folder, &set);
    Refuse(failure, failed);
    return;
  }
  check = set.CheckFiles(folder + u"Update\\");
  if (check.fault != kSetOk) {
    SetTried(FolderAddress(fileBase));
    DropFetched(folder, &set);
    Refuse(check.fault, check.file);
    return;
  }

  SetTried({});
  ReleaseConnection(worker);
  if (handset::CreateProcess(folder + u"Swapit.exe", u"inner")) {
    handset::Sleep(800);
    Post(kApplierStarted);
  } else {
    DropFetched(folder, &set);
    Post(kApplierFailed);
  }
}

}  // namespace

// A missing key, a missing value and an empty value all lead to the default.
std::u16string FallbackProxy() {
  handset::RegistryKey key;
  std::u16string proxy;
  if (handset::RegistryKey::Open(handset::RegistryRoot::kCurrentUser, kUpgradeSettingsKey, key) == handset::kErrorSuccess &&
      key.GetString(u"FallbackProxy", proxy) == handset::kErrorSuccess && !proxy.empty()) {
    return proxy;
  }
  return kDefaultFallbackProxy;
}

namespace {

// A number setting of the upgrade program; def when it is missing or 0.
uint32_t NumberSetting(const char16_t* name, uint32_t def) {
  const uint32_t value = ReadSetting(kUpgradeSettingsKey, name).value_or(0);
  return value > 0 ? value : def;
}

}  // namespace

uint32_t ReceiveTimeout() { return NumberSetting(u"Timeout", kDefaultReceiveTimeout); }
uint32_t FloorBytes() { return NumberSetting(u"FloorBytes", kDefaultFloorBytes); }
uint32_t FloorPeriod() { return NumberSetting(u"FloorPeriod", kDefaultFloorPeriod); }

int ProgressAfterPiece(const DownloadItem& item, uint32_t pieces, bool shortPiece) {
  // Also keeps the divisions below away from zero.
  if (item.total <= 0) return 100;
  if (shortPiece && item.index == item.total - 1) return 100;
  double share = 91.0 / item.total;
  uint32_t kilobytes = item.length / kPiece;
  // A file under 1 KiB is read in one piece; the last piece of a longer one may go past
  // the whole kilobytes. Neither takes the bar into the next file's share.
  double part = kilobytes == 0 ? 1.0 : static_cast<double>(pieces) / kilobytes;
  if (part > 1.0) part = 1.0;
  // The formula's floating point can end the last file just under 100 (9 + 60.67 + 30.33).
  if (part >= 1.0 && item.index == item.total - 1) return 100;
  double position = 9.0 + 91.0 * item.index / item.total + share * part;
  return position >= 100.0 ? 100 : static_cast<int>(position);
}

int Fetch(DownloadWorker& worker, const std::u16string& address, const std::u16string& target, DownloadItem& item) {
  using namespace handset;
  UrlComponents parts;
  if (!SplitSetAddress(address, parts)) {
    AddLog(Formatted(u"msg_iURL", item.name));
    return -1;
  }
  InternetHandle session = OpenSession(worker);
  if (session == nullptr) return -1;
  if (item.configuration) {
    SetProgress(6);
  } else {
    SetStatus(Formatted(u"msg_ouf", item.name));
  }
  int result = -1;
  InternetHandle request =
      InternetOpenUrl(session, address, u"", kInternetFlagReload | kInternetFlagRawData | kInternetFlagNoCacheWrite, 0);
  if (request != nullptr) {
    if (item.configuration) {
      SetProgress(7);
    } else {
      SetStatus(Formatted(u"msg_dof", item.name));
    }
    uint32_t status = 0, length = 0, size = sizeof status;
    bool ok = HttpQueryInfo(request, kHttpQueryStatusCode | kHttpQueryFlagNumber, &status, &size, nullptr) &&
              status == 200;
    size = sizeof length;
    ok = ok && HttpQueryInfo(request, kHttpQueryContentLength | kHttpQueryFlagNumber, &length, &size, nullptr);
    // A body longer than the file can be is not read at all.
    if (ok && length > item.limit) item.tooLong = true;
    if (ok && !item.tooLong) {
      if (item.configuration) {
        SetProgress(8);
      } else {
        item.length = length;
        SetStatus(App().Text(u"msg_sfic"));
      }
      if (WriteBody(request, target, item, length)) {
        SetStatus(Formatted(u"msg_dofc", item.name));
        result = 0;
      } else {
        DeleteFile(target);
      }
    }
    InternetCloseHandle(request);
  }
  InternetCloseHandle(session);
  return result;
}

// RunWorker returns from many places; releasing here covers those that leave the connection open.
uint32_t DownloadWorkerMain(void*) {
  DownloadWorker worker;
  RunWorker(worker);
  ReleaseConnection(worker);
  return 0;
}

bool StartDownloadWorker() {
  CUpgradeApp& app = CUpgradeApp::Get();
  // Cleared before the thread exists, so this write cannot undo anything done once the worker is
  // running.
  app.finished = false;
  app.worker = handset::Thread::Create(DownloadWorkerMain, nullptr);
  if (!app.worker) return false;
  handset::Sleep(100);
  return true;
}
