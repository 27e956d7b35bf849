// The buttons of a notification bubble: inputs named "cmd:N" in its HTML, whose press
// sends command N to the bubble's sink window.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace handset::shell {

struct BubbleButton {
  uint32_t command;
  std::string label;
};

// The bubble's text as a person reads it: tags dropped (a ">" inside a quoted attribute
// value does not end its tag), line breaks for <br>, <p> and </p>, character references
// decoded, each line trimmed and empty lines left out.
std::string BubbleText(const std::string& html);

// The bubble's HTML without its buttons: the screen shows those below it, as buttons of
// its own.
std::string BubbleBody(const std::string& html);

// Every <input ... name='cmd:N' value='label'> (quotes single, double or none), in order.
std::vector<BubbleButton> BubbleButtons(const std::string& html);

}  // namespace handset::shell
