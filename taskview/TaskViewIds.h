// Commands, controls and resource identifiers of the task manager.
#pragma once

namespace cmd {
constexpr int kOperationKey = 4008;
constexpr int kMenuKey = 4007;
constexpr int kEnd = 40018;
constexpr int kDetails = 40009;
constexpr int kProcesses = 4002;
constexpr int kThreads = 4003;
constexpr int kRefresh = 4005;
constexpr int kExit = 4006;
constexpr int kBack = 4001;
}  // namespace cmd

namespace ctl {
constexpr int kProcessList = 1;
constexpr int kThreadList = 2;
// Value controls of the process details.
constexpr int kProcessName = 1007;
constexpr int kProcessId = 1008;
constexpr int kPriorityClass = 1009;
constexpr int kThreadCount = 1010;
constexpr int kProcessType = 1011;
constexpr int kProcessPath = 1012;
// Value controls of the thread details.
constexpr int kThreadId = 1016;
constexpr int kOwnerProcessId = 1017;
constexpr int kThreadPriority = 1018;
}  // namespace ctl

namespace res {
constexpr int kMainBar = 109;
constexpr int kDetailsBar = 101;
constexpr int kThreadDialog = 102;
constexpr int kProcessDialog = 103;
constexpr int kBackground = 112;
constexpr int kBackgroundSmall = 113;  // for a 176 x 220 screen
constexpr int kIcon = 104;  // the program's own, in the start menu
constexpr int kBackLabel = 40001;
constexpr int kInitFailureCaption = 40006;
constexpr int kClassName = 40007;
constexpr int kMenuLabel = 40027;
constexpr int kOperationLabel = 40029;
}  // namespace res
