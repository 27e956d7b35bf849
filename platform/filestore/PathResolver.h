// Turns device paths into host paths inside the store (or the inserted card), resolving
// names without regard to letter case and keeping ".." and symbolic links inside.
#pragma once
#include <filesystem>
#include <optional>
#include <string_view>

namespace handset::filestore {

// The name at the store's root under which the inserted card shows.
inline constexpr std::u16string_view kCardName = u"Storage Card";

struct ResolvedPath {
  std::filesystem::path host;   // the host path; its last component may not exist yet
  std::filesystem::path root;   // the store (or card) root it lies in; empty in host mode
};

// How the last component is treated when it is a symbolic link.
enum class LastLink {
  kFollow,  // follow it, but only to a target inside the same root (else fail)
  kKeep,    // leave the link itself (attributes, deletion, enumeration)
};

// nullopt (last error set) for an empty or over-long path, or a link leading out.
std::optional<ResolvedPath> Resolve(std::u16string_view path, LastLink last);

// Whether `p` (canonical or not) lies lexically inside `root`.
bool IsInside(const std::filesystem::path& p, const std::filesystem::path& root);

}  // namespace handset::filestore
