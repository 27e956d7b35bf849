// The handset's contacts store: contacts with two name parts and seven phone numbers, kept
// in the device's "contacts.sqlite". A program logs on, opens the default contacts folder
// and reads its items by their 1-based position, in the order they were added.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#pragma GCC visibility push(default)

namespace handset {

// The phone kinds, in the order a contact holds them.
enum class PhoneKind : uint8_t { kMobile, kBusiness, kBusiness2, kHome, kHome2, kCar, kAssistant };
constexpr size_t kPhoneKinds = 7;
// The folder number of the default contacts folder.
constexpr int kContactsFolder = 10;

struct Contact {
  std::u16string firstName;
  std::u16string lastName;
  std::array<std::u16string, kPhoneKinds> phones;
  const std::u16string& Phone(PhoneKind kind) const { return phones[static_cast<size_t>(kind)]; }
};

class ContactFolder {
 public:
  virtual ~ContactFolder() = default;
  virtual int ItemCount() const = 0;
  // The contact at 1-based `index`; nullopt outside 1..ItemCount().
  virtual std::optional<Contact> Item(int index) const = 0;
};

class ContactSession {
 public:
  // Logs on to the current device's store (created when missing); nullptr when it cannot
  // be opened (outside a device, or a damaged file).
  static std::unique_ptr<ContactSession> LogOn();
  virtual ~ContactSession() = default;
  // The default folder of that number (only kContactsFolder exists); nullptr otherwise.
  virtual std::unique_ptr<ContactFolder> DefaultFolder(int folder) = 0;
  // Adds a contact at the end of the contacts folder; false when the store refuses.
  virtual bool Add(const Contact& contact) = 0;
};

}  // namespace handset

#pragma GCC visibility pop
