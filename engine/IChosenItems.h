// The folders checked in the folder chooser, as the scan job reads them.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class IChosenItems {
 public:
  using ItemId = uintptr_t;
  enum CheckState : int32_t {
    kNotChecked = 0,
    kChecked = 1,
    kPartiallyChecked = 2,
  };
  struct Item {
    ItemId id;
    CheckState state;
    std::u16string path;  // the item's full path
  };

  virtual ~IChosenItems() = default;
  virtual ItemId Root() = 0;
  // The children of `node` in order, each with its check state and full path.
  virtual std::vector<Item> Children(ItemId node) = 0;
};
