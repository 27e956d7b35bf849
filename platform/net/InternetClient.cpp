// The Internet client library on libcurl: sessions, requests, headers and the body read
// in pieces as the caller asks for it.
//
// A request runs on the caller's thread through a multi handle: opening it drives the
// transfer until the response's headers are in, and every read drives it again only when
// the bytes already received are used up, so memory stays bounded by what one round of
// the transfer delivers.
#include <curl/curl.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <unordered_set>

#include "handset/Device.h"
#include "handset/DrivenClock.h"
#include "handset/Errors.h"
#include "handset/Net.h"
#include "handset/Text.h"

namespace handset {

struct InternetTag {
  enum class Kind { kSession, kRequest } kind = Kind::kSession;

  // Session.
  std::string agent;
  uint32_t access = kInternetOpenTypeDirect;
  std::string proxy;
  uint32_t connectTimeout = 30000;
  uint32_t receiveTimeout = 30000;
  uint32_t floorBytes = 0;
  uint32_t floorPeriod = 60000;

  // Request.
  CURLM* multi = nullptr;
  CURL* easy = nullptr;
  curl_slist* headers = nullptr;
  std::vector<char> body;  // received and not yet read
  size_t bodyRead = 0;
  bool headersDone = false;
  bool done = false;
  CURLcode result = CURLE_OK;
  uint64_t lastHeard = 0;  // on the clock of time-outs, in milliseconds
  // The pace floor's current period: the time waited in it (milliseconds on the clock of
  // time-outs) and the bytes it brought.
  uint64_t waited = 0;
  uint64_t periodBytes = 0;
};

namespace {

// How long one wait for the server lasts at most, between two looks at the time-out.
constexpr uint32_t kPollStepMs = 100;

std::mutex handlesLock;
std::unordered_set<InternetTag*> handles;

void Register(InternetTag* h) {
  std::lock_guard hold(handlesLock);
  handles.insert(h);
}

InternetTag* Find(InternetHandle h, InternetTag::Kind kind) {
  std::lock_guard hold(handlesLock);
  if (handles.count(h) == 0 || h->kind != kind) {
    SetLastError(kErrorInvalidHandle);
    return nullptr;
  }
  return h;
}

void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

uint32_t ErrorOf(CURLcode code) {
  switch (code) {
    case CURLE_OPERATION_TIMEDOUT: return kErrorInternetTimeout;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: return kErrorInternetNameNotResolved;
    case CURLE_COULDNT_CONNECT: return kErrorInternetCannotConnect;
    case CURLE_UNSUPPORTED_PROTOCOL: return kErrorInternetUnrecognizedScheme;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CACERT_BADFILE: return kErrorInternetSecureFailure;
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_GOT_NOTHING: return kErrorHttpInvalidServerResponse;
    default: return kErrorInternetConnectionReset;
  }
}

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
  auto* r = static_cast<InternetTag*>(user);
  size_t n = size * count;
  r->lastHeard = clock::TimeoutClock();
  r->periodBytes += n;
  // The blank line ends a header block; the final response is the first that is not
  // informational (redirects are not followed).
  if (n <= 2 && (n == 0 || data[0] == '\r' || data[0] == '\n')) {
    long code = 0;
    curl_easy_getinfo(r->easy, CURLINFO_RESPONSE_CODE, &code);
    if (code >= 200) r->headersDone = true;
  }
  return n;
}

size_t OnBody(char* data, size_t size, size_t count, void* user) {
  auto* r = static_cast<InternetTag*>(user);
  size_t n = size * count;
  r->lastHeard = clock::TimeoutClock();
  r->periodBytes += n;
  if (r->bodyRead == r->body.size()) {
    r->body.clear();
    r->bodyRead = 0;
  }
  r->body.insert(r->body.end(), data, data + n);
  return n;
}

// Drives the transfer once, waiting up to a short while for the socket. False when the
// transfer failed, the server stayed silent longer than the receive time-out, or a period
// of waiting brought less than the pace floor.
bool Pump(InternetTag* r) {
  const uint64_t started = clock::TimeoutClock();
  int running = 0;
  if (curl_multi_perform(r->multi, &running) != CURLM_OK) {
    r->done = true;
    r->result = CURLE_RECV_ERROR;
    return false;
  }
  int queued = 0;
  while (CURLMsg* msg = curl_multi_info_read(r->multi, &queued)) {
    if (msg->msg == CURLMSG_DONE) {
      r->done = true;
      r->result = msg->data.result;
    }
  }
  if (r->done) return r->result == CURLE_OK;
  if (clock::TimeoutClock() - r->lastHeard > r->receiveTimeout) {
    r->done = true;
    r->result = CURLE_OPERATION_TIMEDOUT;
    return false;
  }
  curl_multi_poll(r->multi, nullptr, 0, kPollStepMs, nullptr);
  clock::WaitedOnHost(kPollStepMs);
  // Only the time spent here waiting for the server counts: a caller slow to read has the
  // bytes it has not read yet, and its pause is not the server's.
  if (r->floorBytes > 0) {
    r->waited += clock::TimeoutClock() - started;
    if (r->waited >= r->floorPeriod) {
      if (r->periodBytes < r->floorBytes) {
        r->done = true;
        r->result = CURLE_OPERATION_TIMEDOUT;
        return false;
      }
      r->waited = 0;
      r->periodBytes = 0;
    }
  }
  return true;
}

void FreeRequest(InternetTag* r) {
  if (r->multi && r->easy) curl_multi_remove_handle(r->multi, r->easy);
  if (r->easy) curl_easy_cleanup(r->easy);
  if (r->multi) curl_multi_cleanup(r->multi);
  if (r->headers) curl_slist_free_all(r->headers);
  delete r;
}

// The proxy a session's requests go through: none for direct access, the named one, or
// for the preconfigured access the proxy the connection manager reports.
std::string ProxyOf(const InternetTag* session) {
  if (session->access == kInternetOpenTypeProxy) return session->proxy;
  if (session->access == kInternetOpenTypePreconfig) {
    std::string proxy = Device::CurrentSettings().proxy;
    return proxy == "*" ? std::string() : proxy;
  }
  return std::string();
}

std::string ReadWholeFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The roots a request trusts: the system's, and the device's own root certificate store
// ("certificates.pem" in the device folder) beside them. Empty when the device has none,
// so libcurl keeps its own default.
std::string TrustedRoots(CURL* easy) {
  Device* device = Device::Current();
  if (device == nullptr) return {};
  std::string own = ReadWholeFile(device->Root() / "certificates.pem");
  if (own.empty()) return {};
  char* systemBundle = nullptr;
  curl_easy_getinfo(easy, CURLINFO_CAINFO, &systemBundle);
  std::string roots = systemBundle != nullptr ? ReadWholeFile(systemBundle) : std::string();
  return roots + "\n" + own;
}

}  // namespace

InternetHandle InternetOpen(std::u16string_view agent, uint32_t accessType, std::u16string_view proxy,
                            std::u16string_view bypass, uint32_t flags) {
  if (accessType != kInternetOpenTypePreconfig && accessType != kInternetOpenTypeDirect &&
      accessType != kInternetOpenTypeProxy) {
    SetLastError(kErrorInvalidParameter);
    return nullptr;
  }
  if (accessType == kInternetOpenTypeProxy && proxy.empty()) {
    SetLastError(kErrorInvalidParameter);
    return nullptr;
  }
  GlobalInit();
  auto* s = new InternetTag;
  s->agent = Utf16ToUtf8(agent);
  s->access = accessType;
  s->proxy = Utf16ToUtf8(proxy);
  Register(s);
  return s;
}

bool InternetSetOption(InternetHandle session, uint32_t option, uint32_t value) {
  InternetTag* s = Find(session, InternetTag::Kind::kSession);
  if (s == nullptr) return false;
  if (option == kInternetOptionConnectTimeout) {
    s->connectTimeout = value;
  } else if (option == kInternetOptionReceiveTimeout) {
    s->receiveTimeout = value;
  } else if (option == kInternetOptionFloorBytes) {
    s->floorBytes = value;
  } else if (option == kInternetOptionFloorPeriod) {
    s->floorPeriod = value;
  } else {
    SetLastError(kErrorInvalidParameter);
    return false;
  }
  return true;
}

InternetHandle InternetOpenUrl(InternetHandle session, std::u16string_view url, std::u16string_view headers,
                               uint32_t flags, uintptr_t context) {
  InternetTag* s = Find(session, InternetTag::Kind::kSession);
  if (s == nullptr) return nullptr;
  UrlComponents parts;
  parts.schemeCap = 16;
  if (!InternetCrackUrl(url, parts)) return nullptr;
  if (!EqualsNoCase(parts.scheme, u"http") && !EqualsNoCase(parts.scheme, u"https")) {
    SetLastError(kErrorInternetUnrecognizedScheme);
    return nullptr;
  }

  auto* r = new InternetTag;
  r->kind = InternetTag::Kind::kRequest;
  r->receiveTimeout = s->receiveTimeout;
  r->floorBytes = s->floorBytes;
  r->floorPeriod = s->floorPeriod;
  r->multi = curl_multi_init();
  r->easy = curl_easy_init();
  if (r->multi == nullptr || r->easy == nullptr) {
    FreeRequest(r);
    SetLastError(kErrorNotEnoughMemory);
    return nullptr;
  }
  std::string address = Utf16ToUtf8(url);
  std::string proxy = ProxyOf(s);
  CURL* e = r->easy;
  curl_easy_setopt(e, CURLOPT_URL, address.c_str());
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_USERAGENT, s->agent.c_str());
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
  std::string roots = TrustedRoots(e);
  if (!roots.empty()) {
    curl_blob blob{roots.data(), roots.size(), CURL_BLOB_COPY};
    curl_easy_setopt(e, CURLOPT_CAINFO_BLOB, &blob);
  }
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(s->connectTimeout));
  // The proxy is exactly the session's: none from the environment, no exceptions.
  curl_easy_setopt(e, CURLOPT_PROXY, proxy.c_str());
  curl_easy_setopt(e, CURLOPT_NOPROXY, "");
  curl_easy_setopt(e, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, OnHeader);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, r);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, OnBody);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, r);
  curl_easy_setopt(e, CURLOPT_BUFFERSIZE, 64L * 1024);
  if (flags & kInternetFlagReload) {
    r->headers = curl_slist_append(r->headers, "Cache-Control: no-cache");
    r->headers = curl_slist_append(r->headers, "Pragma: no-cache");
  }
  // Extra headers come as "Name: value" lines separated by CR LF.
  std::string extra = Utf16ToUtf8(headers);
  for (size_t start = 0; start < extra.size();) {
    size_t end = extra.find("\r\n", start);
    if (end == std::string::npos) end = extra.size();
    std::string line = extra.substr(start, end - start);
    if (line.find(':') != std::string::npos) r->headers = curl_slist_append(r->headers, line.c_str());
    start = end + 2;
  }
  if (r->headers) curl_easy_setopt(e, CURLOPT_HTTPHEADER, r->headers);
  curl_multi_add_handle(r->multi, e);

  r->lastHeard = clock::TimeoutClock();
  while (!r->headersDone && !r->done) Pump(r);
  if (!r->headersDone) {
    uint32_t error = ErrorOf(r->result == CURLE_OK ? CURLE_GOT_NOTHING : r->result);
    FreeRequest(r);
    SetLastError(error);
    return nullptr;
  }
  Register(r);
  return r;
}

bool HttpQueryInfo(InternetHandle request, uint32_t infoLevel, void* buffer, uint32_t* size, uint32_t* index) {
  InternetTag* r = Find(request, InternetTag::Kind::kRequest);
  if (r == nullptr) return false;
  uint32_t level = infoLevel & 0xFFFF;
  bool number = (infoLevel & kHttpQueryFlagNumber) != 0;
  uint64_t value = 0;
  if (level == kHttpQueryStatusCode) {
    long code = 0;
    curl_easy_getinfo(r->easy, CURLINFO_RESPONSE_CODE, &code);
    value = static_cast<uint64_t>(code);
  } else if (level == kHttpQueryContentLength) {
    curl_off_t length = -1;
    curl_easy_getinfo(r->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    if (length < 0) {
      SetLastError(kErrorHttpHeaderNotFound);
      return false;
    }
    value = static_cast<uint64_t>(length);
  } else {
    SetLastError(kErrorHttpHeaderNotFound);
    return false;
  }
  if (size == nullptr || buffer == nullptr) {
    SetLastError(kErrorInvalidParameter);
    return false;
  }
  if (number) {
    if (*size < sizeof(uint32_t) || value > 0xFFFFFFFFu) {
      SetLastError(kErrorInsufficientBuffer);
      *size = sizeof(uint32_t);
      return false;
    }
    uint32_t v = static_cast<uint32_t>(value);
    std::memcpy(buffer, &v, sizeof v);
    *size = sizeof v;
    return true;
  }
  std::u16string text = ToDecimal(static_cast<long long>(value));
  uint32_t bytes = static_cast<uint32_t>((text.size() + 1) * sizeof(char16_t));
  if (*size < bytes) {
    *size = bytes;
    SetLastError(kErrorInsufficientBuffer);
    return false;
  }
  std::memcpy(buffer, text.c_str(), bytes);
  *size = bytes - static_cast<uint32_t>(sizeof(char16_t));
  return true;
}

bool InternetReadFile(InternetHandle request, void* buffer, uint32_t toRead, uint32_t* read) {
  InternetTag* r = Find(request, InternetTag::Kind::kRequest);
  if (r == nullptr) return false;
  if (read == nullptr || (buffer == nullptr && toRead != 0)) {
    SetLastError(kErrorInvalidParameter);
    return false;
  }
  *read = 0;
  // As on the handset, a read fills the buffer unless the body ends first.
  auto* out = static_cast<char*>(buffer);
  size_t copied = 0;
  while (copied < toRead) {
    while (r->bodyRead == r->body.size() && !r->done) Pump(r);
    size_t available = r->body.size() - r->bodyRead;
    if (available == 0) break;
    size_t n = std::min<size_t>(available, toRead - copied);
    std::memcpy(out + copied, r->body.data() + r->bodyRead, n);
    r->bodyRead += n;
    copied += n;
  }
  // A failed transfer fails the read that reaches its end: also a body that ended before
  // its announced length.
  if (copied == 0 && r->result != CURLE_OK) {
    SetLastError(ErrorOf(r->result));
    return false;
  }
  *read = static_cast<uint32_t>(copied);
  return true;
}

bool InternetCloseHandle(InternetHandle handle) {
  {
    std::lock_guard hold(handlesLock);
    if (handles.erase(handle) == 0) {
      SetLastError(kErrorInvalidHandle);
      return false;
    }
  }
  if (handle->kind == InternetTag::Kind::kRequest) {
    FreeRequest(handle);
  } else {
    delete handle;
  }
  return true;
}

}  // namespace handset
