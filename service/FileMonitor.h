// The real-time file monitor: the dialog's subscription to the shell's file changes, the
// rules that pick the files to scan, and the single-file scan with fresh databases.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "handset/Shell.h"
#include "handset/Window.h"

class ScanJob;
struct ScanContext;

// Subscribes the dialog window to every file change; false when there is no dialog or
// the shell refuses (the dialog then tries again as after a lost subscription).
bool RegisterFileChanges(handset::WindowHandle dialog);
// The dialog's timer that tries to subscribe again while the monitor has no subscription.
constexpr uintptr_t kSubscribeAgainTimer = 1;
constexpr uint32_t kSubscribeAgainMs = 5000;
// After the shell ended the subscription (or refused it): subscribes again and looks
// through the monitored folder for what changed meanwhile. While the shell refuses, the
// monitor is blind: the tray shows protection off and the timer tries again.
bool SubscribeAgain(handset::WindowHandle dialog);
bool DeregisterFileChanges(handset::WindowHandle dialog);
// The dialog's handling of kWmFileChangeInfo: at most one of the write (a file created or
// written again), rename and drive-add rules applies; lost changes are looked for, and a
// subscription the shell ended is made again.
void OnFileChange(handset::WindowHandle dialog, const handset::FileChangeInfo* info);
// Scans one file with the monitor's context, loading both databases afresh; false when
// they could not be loaded (nothing was scanned).
bool ScanOneFile(const char16_t* path);
// After changes were lost: scans every file of the monitored folder that the monitor
// would have scanned (outside \Temp) and that changed since it last saw every change,
// with a margin for the file system's clock, and counts from the start of this look.
// Nothing while the real-time scan is off; false when the databases could not be loaded
// (the next look goes back as far).
bool CatchUpFileChanges();
// Scans the files below `folder` that changed at or after `since` (a file time), as
// above, with the loaded job; folders under \Temp, links, special files and the card are
// left out.
void ScanChangedFiles(ScanJob& job, std::u16string_view folder, uint64_t since);

// The monitor's context, read from the scanner's settings each time a scan is prepared:
// "KillType" (a missing value keeps what the context had), the archive settings, and the
// monitor's sink and statistics.
void ReadMonitorContext(ScanContext& context);
