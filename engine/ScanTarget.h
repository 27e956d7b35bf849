// One scanned object: a file, or the program file of a running process.
#pragma once
#include <cstdint>

#include "handset/FileStore.h"
#include "handset/Process.h"

class CFileObject;

struct ScanTarget {
  enum : int32_t {
    kFile = 0,
    kRunningProgram = 1,
  };
  int32_t kind = kFile;
  handset::ProcessId processId = 0;  // kind kRunningProgram only
  CFileObject* file = nullptr;       // not owned
  handset::FileId fileId;            // the file that was read, the only one the action may remove
};
