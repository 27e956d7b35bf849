// Ending the suite's running programs before their files are replaced or removed.
#pragma once
#include <cstdint>

// The program files ended, in this order; the last is the handset's messaging program,
// which holds the SMS rule client loaded.
inline constexpr const char16_t* kKivPrograms[] = {u"KivCE.exe", u"smswarden.exe", u"tskvw.exe", u"upgrade.exe",
                                                   u"tmail.exe"};

// Ends every running process of the device whose program file's name (the part after the
// last backslash) is one of kKivPrograms, ignoring letter case. 0 when all were ended;
// otherwise the platform's error code of the snapshot, the open or the ending that failed.
uint32_t TerminateKivProcess();
