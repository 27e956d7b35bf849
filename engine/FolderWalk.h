// The depth-first walk of a folder tree that feeds every file to a scan.
#pragma once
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
};

// Walks `path`: a folder is enumerated with "\*.*" and every entry but "." and ".." is
// walked in turn, in the platform's order; anything else is an object (a path that does
// not exist reports every attribute bit, so it is enumerated, which fails, and nothing is
// reported). Waits in steps of 300 ms while paused, stops at the next entry once the stop
// flag is set. Symbolic links found in a folder are neither entered nor scanned.
void WalkFolder(std::u16string_view path, const ScanFlags& flags, IWalkSink& sink);
