// The names of the files in one folder, listed whole before the caller deletes any of them.
#pragma once
#include <string>
#include <string_view>
#include <vector>

// The names of the entries of `folder` (no final "\") that are not folders; none when the
// folder cannot be listed.
std::vector<std::u16string> FileNamesIn(std::u16string_view folder);
