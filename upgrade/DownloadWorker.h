// The download worker of the upgrade program: brings the data connection up, fetches the
// server's kvcon.inf and its signed list, decides whether the set is newer, fetches and
// checks its files, and starts the update applier.
#pragma once
#include <cstdint>
#include <string>

#include "CUpdateSet.h"
#include "ProductKey.h"
#include "handset/Net.h"

// How the worker's internet handles are opened.
constexpr int kModeDirect = 0;
constexpr int kModeDesktop = 1;
constexpr int kModeProxy = 2;

struct DownloadWorker {
  int mode = kModeDirect;
  std::u16string proxyName;  // as the connection manager reports it, at most 255 characters
  handset::ConnectionHandle connection = nullptr;
};

struct DownloadItem {
  bool configuration = false;
  int total = 0;
  int index = 0;
  uint32_t length = 0;
  std::u16string name;  // at most 63 characters
  // The most that is fetched: a longer body fails the fetch as soon as it is announced or
  // goes past it.
  uint32_t limit = kMaxUnlistedSize;
  bool tooLong = false;  // set by a fetch that failed for a body longer than the limit
};

// The user agent sent with every request.
inline constexpr const char16_t* kUserAgent =
    u"Mozilla/4.0 (compatible; MSIE 4.01; Windows CE; Smartphone; SDA/1.0 Profile/MIDP-2.0 Configuration/CLDC-1.1)";

// Settings of the upgrade program under HKEY_CURRENT_USER\Software\Tarvel\Upgrade: the
// operator's gateway used when the connection's proxy names no server ("FallbackProxy"),
// the longest a server may stay silent (milliseconds, "Timeout") before its fetch fails,
// and the pace below which a fetch fails however steadily its bytes come: fewer than
// "FloorBytes" bytes in "FloorPeriod" milliseconds of waiting (both REG_DWORD). The update
// server's address ("Server") is read in ServerSetting.h.
inline constexpr const char16_t* kDefaultFallbackProxy = u"10.0.0.172:80";
constexpr uint32_t kDefaultReceiveTimeout = 30000;
constexpr uint32_t kDefaultFloorBytes = 1024;
constexpr uint32_t kDefaultFloorPeriod = 60000;
std::u16string FallbackProxy();
uint32_t ReceiveTimeout();
uint32_t FloorBytes();
uint32_t FloorPeriod();

// Creates the worker's thread and waits 100 ms; false when it cannot be created.
bool StartDownloadWorker();
// The worker's whole run (the thread routine).
uint32_t DownloadWorkerMain(void* unused);

// One HTTP download of address into the file at target: 0 on success, -1 on failure, when
// whatever was written of the target is deleted.
int Fetch(DownloadWorker& worker, const std::u16string& address, const std::u16string& target, DownloadItem& item);

// The progress bar's position after a piece of a file of the set.
int ProgressAfterPiece(const DownloadItem& item, uint32_t pieces, bool shortPiece);
