// What kvscan's command line asks of a scan: the database folder, the action on a find, the
// files looked at, the threads, the report's form and what is opened inside archives.
#pragma once
#include <string>
#include <vector>

#include "ArchiveLimits.h"
#include "KillAction.h"

struct KvscanOptions {
  std::string db;  // empty: the program's folder
  int32_t action = KillAction::kIgnore;
  bool executablesOnly = false;
  unsigned jobs = 1;
  bool json = false;
  bool verbose = false;
  ArchiveOptions archives;
  // --move DIR or --copy DIR: the folder a find is moved or copied into; empty for none.
  std::string moveTo;
  std::string copyTo;
  std::vector<std::string> paths;
};
