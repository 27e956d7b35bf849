// How an event log entry's time is shown: the log keeps "9:5:0", shown as "9:05:00".
#pragma once
#include <string>
#include <string_view>

// A time of another shape than the log writes is shown as it is.
std::u16string ShownLogTime(std::string_view time);
