// The interface of an object whose texts can be replaced from a section of the language file.
#pragma once

class ILanguage {
 public:
  virtual bool ApplyLanguage(const char16_t* section) = 0;

 protected:
  // Never deleted through the interface.
  ~ILanguage() = default;
};
