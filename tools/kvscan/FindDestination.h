// The folder of --move DIR or --copy DIR: where a found file is moved or copied, under its
// own name or, when that is taken there, with a number before its extension, so that
// nothing there is overwritten.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "handset/FileStore.h"

class FindDestination {
 public:
  enum Mode { kMove, kCopy };

  FindDestination(Mode mode, std::u16string folder);

  Mode GetMode() const { return m_mode; }
  // Makes the folder (and the folders above it) when missing; false with the reason when
  // it cannot be made or is not a folder.
  bool Prepare(std::string& reason);
  // Whether `folder` is the destination itself, which the walk leaves out.
  bool Is(std::u16string_view folder) const;
  // Moves or copies the file `path` names while it is still the file `id` that was read
  // (a move across file systems copies and then removes); true with the path it has now
  // in `to`, false with the platform's error. Safe on several threads at once.
  bool Take(std::u16string_view path, const handset::FileId& id, std::u16string& to, uint32_t& error) const;

  // The name for the n-th try (0: the name itself): "a.com", "a.1.com", "a.2.com"; a name
  // whose only dot leads it (".profile") has no extension.
  static std::u16string Candidate(std::u16string_view name, unsigned n);

 private:
  Mode m_mode;
  std::u16string m_folder;  // without a final separator
  handset::FileId m_id;     // the folder, once prepared
};
