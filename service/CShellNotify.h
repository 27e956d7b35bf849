// The shell's notification bubbles as the service uses them.
#pragma once
#include "handset/Shell.h"

class IShellNotify {
 public:
  virtual ~IShellNotify() = default;
  virtual bool Notify(const handset::ShellNotification& notification) = 0;
};

class CShellNotify : public IShellNotify {
 public:
  // Shows one bubble; always reports success (a bubble the shell refuses is not reported).
  bool Notify(const handset::ShellNotification& notification) override;
};
