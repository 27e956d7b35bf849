// The one running copy of a program: the first claim holds it, a second one brings the first
// copy's window to the front and gets nothing, and a released claim can be made again.
#include <gtest/gtest.h>

#include "ProgramInstance.h"
#include "TempDevice.h"
#include "handset/Window.h"

namespace handset::testing {
namespace {

using ProgramInstanceTest = DeviceTest;

intptr_t Passive(WindowHandle w, uint32_t m, uintptr_t wp, intptr_t lp) { return DefWindowProc(w, m, wp, lp); }

TEST_F(ProgramInstanceTest, ASecondClaimShowsTheFirstCopysWindowAndGetsNothing) {
  constexpr std::u16string_view kClass = u"InstanceProbe", kTitle = u"Probe";
  std::unique_ptr<NamedMutex> first = ClaimProgramInstance(kClass, kTitle);
  ASSERT_NE(first, nullptr);

  WindowClass c;
  c.className = kClass;
  c.procedure = Passive;
  ASSERT_TRUE(RegisterClass(c));
  WindowHandle other = CreateWindow(kClass, u"Other", kWsVisible, 0, 0, 100, 100, nullptr, 0, nullptr);
  WindowHandle running = CreateWindow(kClass, kTitle, kWsVisible, 0, 0, 100, 100, nullptr, 0, nullptr);
  ASSERT_TRUE(other && running);
  ASSERT_TRUE(SetForegroundWindow(other));

  EXPECT_EQ(ClaimProgramInstance(kClass, kTitle), nullptr);
  EXPECT_EQ(GetForegroundWindow(), running);

  first.reset();
  EXPECT_NE(ClaimProgramInstance(kClass, kTitle), nullptr);
  DestroyWindow(running);
  DestroyWindow(other);
}

}  // namespace
}  // namespace handset::testing
