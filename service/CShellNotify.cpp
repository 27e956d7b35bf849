// One shell notification bubble.
#include "CShellNotify.h"

bool CShellNotify::Notify(const handset::ShellNotification& notification) {
  handset::ShellNotificationAdd(&notification);
  return true;
}
