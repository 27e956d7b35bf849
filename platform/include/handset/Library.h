// Libraries loaded by name at run time and their exports looked up by name.
#pragma once
#include <memory>
#include <string>
#include <string_view>

#pragma GCC visibility push(default)

namespace handset {

class Library {
 public:
  // A bare name is searched in the calling program's folder, then in "\Windows"; never
  // in the current directory; without an extension ".dll" is implied. A name with a
  // backslash is that path. nullptr (last error
  // kErrorModNotFound) when not found or not loadable.
  static std::unique_ptr<Library> Load(std::u16string_view name);
  ~Library();  // unloads
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;

  // The address of the export, or nullptr (last error kErrorProcNotFound).
  void* GetExport(std::string_view name) const;
  template <typename F>
  F Export(std::string_view name) const { return reinterpret_cast<F>(GetExport(name)); }

  explicit Library(void* module) : module_(module) {}

 private:
  void* module_;
};

}  // namespace handset

#pragma GCC visibility pop
