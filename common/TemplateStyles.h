// The window styles the suite's dialog templates give their controls and dialogs.
#pragma once
#include <cstdint>

#include "handset/Controls.h"
#include "handset/Window.h"

inline constexpr uint32_t kChildStyle = handset::kWsChild | handset::kWsVisible;
inline constexpr uint32_t kLabelStyle = kChildStyle | handset::kSsLeft;
// An edit field or a one-line choice list.
inline constexpr uint32_t kFieldStyle = kChildStyle | handset::kWsTabStop | handset::kWsBorder;
// The spinner of a one-line choice list, bound to the list before it.
inline constexpr uint32_t kSpinnerStyle = kChildStyle | handset::kUdsAutoBuddy | handset::kUdsAlignRight |
                                          handset::kUdsArrowKeys | handset::kUdsHorz | handset::kUdsExpandable;
inline constexpr uint32_t kDialogStyle = handset::kWsPopup | handset::kWsCaption;
