// Moving and copying found files into the destination folder.
#include "FindDestination.h"

#include "handset/Errors.h"
#include "handset/Text.h"

namespace {

namespace h = handset;

// How many numbered names are tried before a name counts as not to be had.
constexpr unsigned kTries = 10000;

bool IsSeparator(char16_t c) { return c == u'/' || c == u'\\'; }

std::u16string_view LastName(std::u16string_view path) {
  size_t cut = path.find_last_of(u"/\\");
  return cut == std::u16string_view::npos ? path : path.substr(cut + 1);
}

// Makes `folder` and the folders above it that are missing.
bool MakeFolders(const std::u16string& folder) {
  if (folder.empty() || h::GetFileAttributes(folder) != h::kInvalidAttributes) return true;
  size_t cut = folder.find_last_of(u"/\\");
  if (cut != std::u16string::npos && cut > 0 && !MakeFolders(folder.substr(0, cut))) return false;
  return h::CreateDirectory(folder) || h::GetLastError() == h::kErrorAlreadyExists;
}

}  // namespace

FindDestination::FindDestination(Mode mode, std::u16string folder) : m_mode(mode), m_folder(std::move(folder)) {
  while (m_folder.size() > 1 && IsSeparator(m_folder.back())) m_folder.pop_back();
}

bool FindDestination::Prepare(std::string& reason) {
  if (!MakeFolders(m_folder)) {
    reason = h::ErrorText(h::GetLastError());
    return false;
  }
  const uint32_t attributes = h::GetFileAttributes(m_folder);
  if (attributes == h::kInvalidAttributes || (attributes & h::kAttrDirectory) == 0) {
    reason = "not a folder";
    return false;
  }
  if (!h::GetFileId(m_folder, m_id)) {
    reason = h::ErrorText(h::GetLastError());
    return false;
  }
  return true;
}

bool FindDestination::Is(std::u16string_view folder) const {
  h::FileId id;
  return m_id.known && h::GetFileId(folder, id) && id.SameAs(m_id);
}

std::u16string FindDestination::Candidate(std::u16string_view name, unsigned n) {
  if (n == 0) return std::u16string(name);
  size_t dot = name.rfind(u'.');
  if (dot == 0 || dot == std::u16string_view::npos) dot = name.size();
  std::u16string candidate(name.substr(0, dot));
  candidate += u'.';
  candidate += h::ToDecimal(n);
  candidate += name.substr(dot);
  return candidate;
}

bool FindDestination::Take(std::u16string_view path, const h::FileId& id, std::u16string& to, uint32_t& error) const {
  const std::u16string_view name = LastName(path);
  // Across file systems a move is a copy, then the file's removal.
  bool copy = m_mode == kCopy;
  bool done = false;
  unsigned n = 0;
  while (!done && n < kTries) {
    to = m_folder + u"/" + Candidate(name, n);
    done = copy ? h::CopyFileIfSame(path, id, to, true) : h::MoveFileIfSame(path, id, to);
    if (done) break;
    error = h::GetLastError();
    if (error == h::kErrorNotSameDevice && !copy) {
      copy = true;  // the same name again, copied
    } else if (error == h::kErrorAlreadyExists || error == h::kErrorFileExists) {
      ++n;  // a name taken there: the next number
    } else {
      to.clear();
      return false;
    }
  }
  if (!done) {
    error = h::kErrorAlreadyExists;
    to.clear();
    return false;
  }
  if (copy && m_mode == kMove && !h::DeleteFileIfSame(path, id)) {
    // The file stays where it was, and so nothing of it is left in the destination.
    error = h::GetLastError();
    h::DeleteFile(to);
    to.clear();
    return false;
  }
  return true;
}
