// The update applier: replaces the installed files with a downloaded, signed update set.
#pragma once
#include <cstdint>

class CKvConf;

class __attribute__((visibility("default"))) CUpdate {
 public:
  CUpdate();
  CUpdate& operator=(const CUpdate& other);
  // Applies the set in the product folder's "Update\" folder: 0 on success, -1 when the
  // set cannot be read, does not verify or cannot go in whole (nothing ended, nothing
  // changed), -2 when a running program could not be ended, -3 when a file could not be
  // kept or replaced (every file put back, nothing restarted), -4 when kvcon.inf could not
  // be replaced (every file put back) or the scanner not started. An update that an
  // earlier run left unfinished is completed or rolled back first, and the scanner is
  // started again after it when this run refuses its set.
  static int32_t Update();

 private:
  static uint32_t StartupProccess(const char16_t* unused);
  static uint32_t StopProcess();
  static uint32_t TerminateKivProcess();
  static int UpdateFile(const char16_t* source, const char16_t* destination);
  static int32_t UpdateProc();
  static int UpdateVerUpdateTime(CKvConf& conf);
};
