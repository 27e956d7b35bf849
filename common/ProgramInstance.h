// The one running copy of a suite program: a second start brings the first one's window
// to the front instead of opening another.
#pragma once
#include <memory>
#include <string_view>

#include "handset/Thread.h"

// The named object `className` that marks this process as the program's running copy, held
// for as long as the result lives. When another copy holds it, that copy's window (class
// `className`, `title`) is looked for twice, half a second apart, and brought to the front;
// the object is tried five times. None when another copy runs, and at once when the object
// cannot be made.
std::unique_ptr<handset::NamedMutex> ClaimProgramInstance(std::u16string_view className, std::u16string_view title);
