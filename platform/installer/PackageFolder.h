// A package folder of the host, opened once: its files are opened beneath it only, so that
// no link (nor "..") leads the installer to a file outside the package, and each is read
// as a stream.
#pragma once
#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace handset::installer {

// One package file open for reading; closed when it goes.
class PackageFile {
 public:
  PackageFile() = default;
  explicit PackageFile(int fd, bool executable) : fd_(fd), executable_(executable) {}
  PackageFile(PackageFile&& other) noexcept;
  PackageFile& operator=(PackageFile&& other) noexcept;
  ~PackageFile();
  PackageFile(const PackageFile&) = delete;
  PackageFile& operator=(const PackageFile&) = delete;

  bool IsOpen() const { return fd_ >= 0; }
  // Up to `size` next bytes into `buffer`: their count, 0 at the end, -1 on a read error.
  ssize_t Read(void* buffer, size_t size);
  // Whether the file has an execute bit on the host (a program stays runnable).
  bool Executable() const { return executable_; }

 private:
  int fd_ = -1;
  bool executable_ = false;
};

class PackageFolder {
 public:
  // nullopt when `dir` is no folder that can be opened.
  static std::optional<PackageFolder> Open(const std::filesystem::path& dir);
  PackageFolder(PackageFolder&& other) noexcept;
  PackageFolder& operator=(PackageFolder&& other) noexcept;
  ~PackageFolder();
  PackageFolder(const PackageFolder&) = delete;
  PackageFolder& operator=(const PackageFolder&) = delete;

  // What opening a file of the package found.
  enum class Refusal { kNone, kMissing, kOutside, kNotRegular, kUnreadable, kTooLarge };
  // The file at `relative` ("/" separating the names below the package folder), a regular
  // file reached without leaving the folder; otherwise a closed file and the reason.
  PackageFile OpenFile(std::string_view relative, Refusal& refusal) const;
  // The whole file when it is a regular file of the package of at most `limit` bytes.
  std::optional<std::string> ReadSmallFile(std::string_view relative, size_t limit, Refusal& refusal) const;

  // The refusal in words, for a message naming the file.
  static const char* Describe(Refusal refusal);

 private:
  explicit PackageFolder(int fd) : fd_(fd) {}
  int fd_ = -1;
};

}  // namespace handset::installer
