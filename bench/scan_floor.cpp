// The floor of a scan, written with the host's system calls directly: walks folders with
// readdir (the entry's kind from d_type), opens each file relative to its open folder,
// takes its length with fstat, reads the four samples of up to 16 bytes at 0, 1 KiB,
// 8 KiB and 64 KiB with pread and closes it, matching nothing. With --threads N the
// folders are shared out among N threads.
//
//   scan_floor [--threads N] DIR...     prints "files F seconds S"
//   scan_floor --read-crc FILE          one read of FILE whole and its CRC-32, the floor
//                                       of a database load: "read_crc_seconds S crc C"
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Crc32.h"
#include "handset/CommandLine.h"

namespace {

std::atomic<long> g_files{0};
std::atomic<uint32_t> g_sink{0};

void Sample(int dirFd, const char* name) {
  int fd = openat(dirFd, name, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  g_files.fetch_add(1, std::memory_order_relaxed);
  if (fd < 0) return;
  struct stat st;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    int64_t length = st.st_size;
    int64_t n = length / 4 > 16 ? 16 : length / 4;
    uint8_t sample[16];
    uint32_t sink = 0;
    for (int64_t offset : {0, 1024, 8192, 65536}) {
      if (n > 0 && offset + n <= length && pread(fd, sample, static_cast<size_t>(n), offset) == n) sink += sample[0];
    }
    g_sink.fetch_add(sink, std::memory_order_relaxed);
  }
  close(fd);
}

// Lists one folder, samples its files and hands its subfolders to `more`.
template <typename More>
void Visit(const std::string& path, More&& more) {
  DIR* d = opendir(path.c_str());
  if (d == nullptr) return;
  int dirFd = dirfd(d);
  while (dirent* e = readdir(d)) {
    const char* n = e->d_name;
    if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
    unsigned char type = e->d_type;
    if (type == DT_UNKNOWN) {
      struct stat st;
      if (fstatat(dirFd, n, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
      type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_LNK;
    }
    if (type == DT_DIR) {
      more(path + "/" + n);
    } else if (type == DT_REG) {
      Sample(dirFd, n);
    }
  }
  closedir(d);
}

void WalkOne(const std::string& path) {
  Visit(path, [](const std::string& sub) { WalkOne(sub); });
}

void WalkShared(const std::vector<std::string>& roots, unsigned threads) {
  std::mutex lock;
  std::condition_variable ready;
  std::deque<std::string> queue(roots.begin(), roots.end());
  size_t busy = 0;
  auto work = [&] {
    std::unique_lock<std::mutex> hold(lock);
    for (;;) {
      ready.wait(hold, [&] { return !queue.empty() || busy == 0; });
      if (queue.empty()) return;
      std::string folder = std::move(queue.front());
      queue.pop_front();
      ++busy;
      hold.unlock();
      std::vector<std::string> found;
      Visit(folder, [&](const std::string& sub) { found.push_back(sub); });
      hold.lock();
      for (std::string& f : found) queue.push_back(std::move(f));
      --busy;
      ready.notify_all();
    }
  };
  std::vector<std::thread> pool;
  for (unsigned i = 0; i < threads; ++i) pool.emplace_back(work);
  for (std::thread& t : pool) t.join();
}

int ReadCrc(const char* path) {
  auto start = std::chrono::steady_clock::now();
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0) return 2;
  std::vector<uint8_t> bytes(static_cast<size_t>(st.st_size));
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = read(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) return 2;
    done += static_cast<size_t>(n);
  }
  close(fd);
  uint32_t crc = 0;
  ComputeCrc32(bytes.data(), bytes.size(), crc);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("read_crc_seconds %.6f crc %08x\n", seconds, crc);
  return 0;
}

constexpr handset::CommandLineOption kOptions[] = {
    {"threads", 't', "N", "share the folders out among N threads (default 1)", handset::CheckCount},
    {"read-crc", 0, "FILE", "instead, read FILE whole once and take its CRC-32, the floor of a\n"
                            "database load: prints \"read_crc_seconds S crc C\""},
};
constexpr handset::CommandSyntax kSyntax = {
    .name = "scan_floor",
    .synopsis = "[--threads N] DIR...\n--read-crc FILE",
    .summary = "The floor of a scan with the host's system calls: walks DIR, opens each file and\n"
               "reads the four samples a signature looks at, matching nothing; prints\n"
               "\"files F seconds S\".",
    .options = kOptions,
};

}  // namespace

int main(int argc, char** argv) {
  handset::CommandLineArguments args = handset::ParseCommandLine(kSyntax, argc, argv);
  if (args.exitStatus) return *args.exitStatus;
  if (auto file = args.Value("read-crc")) {
    if (!args.operands.empty()) return handset::CommandLineError(kSyntax, "--read-crc takes no DIR");
    return ReadCrc(file->c_str());
  }
  if (args.operands.empty()) return handset::CommandLineError(kSyntax, "no DIR to walk");
  unsigned threads = static_cast<unsigned>(*handset::ParseCount(args.Value("threads").value_or("1"), 1024 * 1024));
  const std::vector<std::string>& roots = args.operands;
  auto start = std::chrono::steady_clock::now();
  if (threads <= 1) {
    for (const std::string& root : roots) WalkOne(root);
  } else {
    WalkShared(roots, threads);
  }
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("files %ld seconds %.6f (%u)\n", g_files.load(), seconds, g_sink.load() & 1);
  return 0;
}
