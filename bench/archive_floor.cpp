// The floor of an archive scan, written with libarchive and the host's system calls alone:
// walks folders with readdir, maps each file, opens it with libarchive from memory (zip,
// cabinet, tar, gzip) and reads every member's data whole into one reused buffer, matching
// nothing. With --threads N the files are shared out among N threads.
//
//   archive_floor [--threads N] DIR...   prints "files F members M bytes B seconds S"
#include <archive.h>
#include <archive_entry.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>
#include "handset/CommandLine.h"

namespace {

// Reads archives in bulk and reports how much was read and how long it took. Collect first turns
// the operands into one flat list of paths, which does not change once the workers start. The
// workers, with the main thread among them, claim indexes from a shared counter and pass the files
// to ReadArchive, each with its own buffer. ReadArchive adds to these totals, and main prints them
// after joining the pool. The time measured covers the folder walk as well as the reading.
std::atomic<long> g_files{0}, g_members{0};
std::atomic<long long> g_bytes{0};

// A path that opendir refuses is listed as a file, so an operand can name a single archive as well
// as a folder.
void Collect(const std::string& path, std::vector<std::string>& files) {
  DIR* d = opendir(path.c_str());
  if (d == nullptr) {
    files.push_back(path);
    return;
  }
  while (dirent* e = readdir(d)) {
    const char* n = e->d_name;
    if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
    std::string child = path + "/" + n;
    // Symbolic links have a type of their own and match neither branch, so a link back to a parent
    // folder cannot make the recursion endless.
    if (e->d_type == DT_DIR) Collect(child, files);
    else if (e->d_type == DT_REG) files.push_back(child);
  }
  closedir(d);
}

void ReadArchive(const std::string& path, std::vector<uint8_t>& buffer) {
  // Counted before the open, so the total includes files that are empty, cannot be opened or are
  // no archive.
  g_files.fetch_add(1, std::memory_order_relaxed);
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  struct stat st;
  // An empty file has to stop here because mmap rejects a length of zero.
  if (fstat(fd, &st) != 0 || st.st_size == 0) {
    close(fd);
    return;
  }
  size_t size = static_cast<size_t>(st.st_size);
  void* data = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  // The mapping stays valid after its descriptor is closed.
  close(fd);
  if (data == MAP_FAILED) return;
  archive* a = archive_read_new();
  archive_read_support_format_zip(a);
  archive_read_support_format_cab(a);
  archive_read_support_format_tar(a);
  archive_read_support_filter_gzip(a);
  if (archive_read_open_memory(a, data, size) == ARCHIVE_OK) {
    archive_entry* entry;
    while (archive_read_next_header(a, &entry) == ARCHIVE_OK) {
      g_members.fetch_add(1, std::memory_order_relaxed);
      size_t used = 0;
      for (;;) {
        // Keeps at least 64 KiB free for the next read: an empty buffer grows to 65536 bytes, then
        // 196608, then 458752. The size carries over to later members and files, so growing soon
        // stops costing time.
        if (buffer.size() - used < 65536) buffer.resize(buffer.size() * 2 + 65536);
        la_ssize_t n = archive_read_data(a, buffer.data() + used, buffer.size() - used);
        // Zero is the end of the member and a negative value an error; either way the bytes read
        // so far are counted.
        if (n <= 0) break;
        used += static_cast<size_t>(n);
      }
      g_bytes.fetch_add(static_cast<long long>(used), std::memory_order_relaxed);
    }
  }
  // The reader works directly on the mapped bytes, so it is freed before they are unmapped.
  archive_read_free(a);
  munmap(data, size);
}

constexpr handset::CommandLineOption kOptions[] = {
    {"threads", 't', "N", "read with N threads (default 1; 0 = one per core)", handset::CheckCount},
};
constexpr handset::CommandSyntax kSyntax = {
    .name = "archive_floor",
    .synopsis = "[--threads N] PATH...",
    .summary = "Reads every member of every archive under PATH with libarchive alone, the floor of\n"
               "bench/archive-bench.sh, and prints \"files F members M bytes B seconds S\".",
    .options = kOptions,
    .minOperands = 1,
};

}  // namespace

int main(int argc, char** argv) {
  handset::CommandLineArguments args = handset::ParseCommandLine(kSyntax, argc, argv);
  if (args.exitStatus) return *args.exitStatus;
  unsigned threads = static_cast<unsigned>(*handset::ParseCount(args.Value("threads").value_or("1"), 1024 * 1024));
  // The library may return 0 here when it cannot tell; the pool then stays empty and the main
  // thread reads all the files.
  if (threads == 0) threads = std::thread::hardware_concurrency();
  const std::vector<std::string>& roots = args.operands;
  auto start = std::chrono::steady_clock::now();
  std::vector<std::string> files;
  for (const std::string& r : roots) Collect(r, files);
  std::atomic<size_t> next{0};
  auto work = [&] {
    std::vector<uint8_t> buffer;
    for (size_t i; (i = next.fetch_add(1)) < files.size();) ReadArchive(files[i], buffer);
  };
  std::vector<std::thread> pool;
  // Starts at 1 because the main thread runs the same work: 4 threads are 3 in the pool and this
  // one.
  for (unsigned t = 1; t < threads; ++t) pool.emplace_back(work);
  work();
  for (std::thread& t : pool) t.join();
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("files %ld members %ld bytes %lld seconds %.6f\n", g_files.load(), g_members.load(), g_bytes.load(),
              seconds);
  return 0;
}
