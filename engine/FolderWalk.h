// The depth-first walk of a folder tree that feeds every file to a scan.
#pragma once
#include <cstdint>
#include <string_view>

struct ScanFlags;

class IWalkSink {
 public:
  virtual ~IWalkSink() = default;
  // A path that is not a folder: the object to scan.
  virtual void OnObject(std::u16string_view path) = 0;
  // A path that is not walked because it would be too long for the handset (260 characters
  // with the terminator).
  virtual void OnTooLong(std::u16string_view path) {}
  // A folder about to be enumerated, `depth` levels below the walk's start (0 for the
  // start itself). False leaves it out of this walk: the sink walks it on its own, for
  // example on another thread.
  virtual bool OnFolder(std::u16string_view path, unsigned depth) { return true; }
  // A folder whose enumeration could not start (error: the platform's last error). The
  // walk leaves it.
  virtual void OnUnlisted(std::u16string_view path, uint32_t error) {}
  // A special file (a FIFO, socket or device node): never opened, never an object.
  virtual void OnSpecial(std::u16string_view path) {}
};

// Walks `path`: a folder is enumerated with "\*.*" and every entry but "." and ".." is
// walked in turn, in the platform's order; anything else is an object (a path that does
// not exist reports every attribute bit, so it is enumerated, which fails, and nothing is
// reported). Waits in steps of 300 ms while paused, stops at the next entry once the stop
// flag is set. Symbolic links found in a folder are neither entered nor scanned, and each
// folder below `path` is entered relative to the folder that listed it: one swapped for a
// link after it was listed is reported unlisted, never followed.
void WalkFolder(std::u16string_view path, const ScanFlags& flags, IWalkSink& sink);
