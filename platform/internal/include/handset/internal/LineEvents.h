// The private thread message that carries a line event to the thread that initialised
// the line application; DispatchMessage hands it to DeliverLineEvent.
#pragma once
#include <cstdint>

#pragma GCC visibility push(default)

namespace handset::telephony {

constexpr uint32_t kLineEventMessage = 0x03E8;
// Calls the application's callback with the queued event `token` (once; unknown tokens
// are ignored).
void DeliverLineEvent(uintptr_t token);

}  // namespace handset::telephony

#pragma GCC visibility pop
