// Matching one file against signatures one at a time, in database order, and composing
// the virus name of a match.
#pragma once
#include <cstdint>
#include <string>

class CFileObject;
class SignatureDb;
class VirusNameTable;
struct SignatureRecord;

// The four samples of one signature's regions: the offset and CRC-32 of each sample, or
// offset 0 and CRC 0 for a sample that could not be read in full.
struct SampleSet {
  uint32_t offset[4] = {};
  uint32_t crc[4] = {};
};

// Seeks to each region's offset and reads one sample of L / 4 bytes (at most 16), where L
// is the file's length.
void TakeSamples(CFileObject& file, const SignatureRecord& signature, SampleSet& samples);
// Whether all four samples agree with the signature's expected CRCs.
bool Matches(CFileObject& file, const SignatureRecord& signature);
// Tries every signature in index order and returns the first match, or -1. This is the
// plain form of SignatureDb::Match, which gives the same result through its index.
int32_t MatchInOrder(CFileObject& file, const SignatureDb& db);

// Composes "part1.part2.part3" from the name records that the signature's three name
// indices select; each part keeps at most `partLimit` characters. Always true.
bool ComposeVirusName(const VirusNameTable& names, const SignatureRecord& signature,
                      std::u16string& out, size_t partLimit = 32);
