// The radio's socket.
#include "handset/internal/RadioSocket.h"

namespace handset::radio {

std::filesystem::path RadioSocketPath() { return RunSocketPath("radio.sock"); }

}  // namespace handset::radio
