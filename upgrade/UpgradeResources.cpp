// The upgrade program's resources: its soft-key bar and the key's built-in label.
#include "UpgradeApp.h"
#include "handset/Resources.h"

namespace {

namespace h = handset;

constexpr h::SoftKeyButtonTemplate kKeys[] = {{kExitCommand, u"退出"}};
constexpr h::SoftKeyBarTemplate kBars[] = {{kUpgradeBar, 0, kKeys}};
constexpr h::StringResource kStrings[] = {{kExitKeyString, u"退出"}};
constexpr h::ResourceTable kResources = {{}, {}, kBars, kStrings};

}  // namespace

static const h::ResourceRegistration g_resources(nullptr, &kResources);
