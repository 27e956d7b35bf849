// The lines of kvscan's JSON report.
#include "JsonReport.h"

#include <cstdio>

#include "HashDb.h"
#include "handset/Errors.h"
#include "handset/Json.h"
#include "handset/Text.h"

namespace {

// A JSON string literal of the text.
std::string JsonString(const std::string& text) { return handset::JsonValue(text).Serialize(); }

// Any value other than clean or delete is reported as "ignore".
const char* ActionName(int32_t action) {
  return action == KillAction::kClean ? "clean" : action == KillAction::kDelete ? "delete" : "ignore";
}

// Zero, the value a result starts with, has no case of its own unless it equals one of these four,
// so a find nothing was done to normally falls to "ignored".
const char* OutcomeWord(int32_t result) {
  switch (result) {
    case KillAction::kCleanSucceeded: return "cleaned";
    case KillAction::kDeleteSucceeded: return "removed";
    case KillAction::kCleanFailed: return "clean failed";
    case KillAction::kDeleteFailed: return "remove failed";
    default: return "ignored";
  }
}

// `"member":...,"chain":[...],` for a member chain; empty for none.
std::string JsonMember(const MemberChain& chain) {
  if (chain.empty()) return {};
  // The last name of the chain is the member itself. The text ends in a comma so that Found can
  // put another field straight after it; Skipped has to strip that comma.
  std::string text = "\"member\":" + JsonPath(chain.back()) + ",\"chain\":[";
  for (size_t i = 0; i < chain.size(); ++i) {
    if (i > 0) text += ',';
    text += JsonPath(chain[i]);
  }
  return text + "],";
}

}  // namespace

std::string JsonPath(std::u16string_view path) {
  static const char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  std::u16string run;  // characters waiting to be written as UTF-8
  auto flush = [&] {
    out += handset::Utf16ToUtf8(run);
    run.clear();
  };
  for (size_t i = 0; i < path.size(); ++i) {
    char16_t u = path[i];
    // Pairs are taken whole before the escape test below, because a low half can fall in the range
    // DC80 to DCFF that stands for a raw byte. U+1F480 is D83D DC80: tested alone, its second half
    // would be escaped and the character split.
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < path.size() && path[i + 1] >= 0xDC00 && path[i + 1] <= 0xDFFF) {
      run += u;  // a character beyond U+FFFF, whatever its low half
      run += path[++i];
      continue;
    }
    if (u == u'\\') u = u'/';
    // Control characters are escaped too, so a newline in a name cannot break the
    // one-object-per-line form and a NUL cannot cut the text short at printf's %s.
    if (u == handset::kEscapedBackslash || u == u'"' || u < 0x20 || (u >= 0xDC80 && u <= 0xDCFF)) {
      // The waiting characters go out first, or the escape would land ahead of them.
      flush();
      if (u == handset::kEscapedBackslash) {
        out += "\\\\";
      } else if (u == u'"') {
        out += "\\\"";
      } else {
        out += "\\u";
        for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(u >> shift) & 0xF];
      }
    } else {
      run += u;
    }
  }
  flush();
  return out + "\"";
}

void JsonReport::Special(const ScanResult& r) {
  std::printf("{\"path\":%s,\"skipped\":\"not a regular file\"}\n", JsonPath(r.path).c_str());
}

void JsonReport::Skipped(const ScanResult& r, const ArchiveSkipEntry& skip) {
  std::string member = JsonMember(skip.chain);
  // The member is the last field here, so its trailing comma goes; the format adds one in front
  // instead.
  if (!member.empty()) member.pop_back();
  std::printf("{\"path\":%s,\"skipped\":\"%s\"%s%s}\n", JsonPath(r.path).c_str(), ArchiveSkipName(skip.reason),
              member.empty() ? "" : ",", member.c_str());
}

void JsonReport::SkippedUnlisted(const ScanResult& r, unsigned more) {
  std::printf("{\"path\":%s,\"skipped_unlisted\":%u}\n", JsonPath(r.path).c_str(), more);
}

void JsonReport::Found(const ScanResult& r) {
  // A hash find names the digest that matched; it has no sampled signature's index.
  const char* hash = r.hashKind == 1 + HashDb::kMd5      ? "\"hash\":\"md5\","
                     : r.hashKind == 1 + HashDb::kSha256 ? "\"hash\":\"sha256\","
                                                         : "";
  // Where --move or --copy put the file, or why it could not.
  std::string taken;
  const bool destined = !m_options.moveTo.empty() || !m_options.copyTo.empty();
  // With both folders set, the move names the field.
  const char* verb = m_options.moveTo.empty() ? "copied" : "moved";
  if (destined && r.taken) {
    taken = std::string("\"") + verb + "_to\":" + JsonPath(r.takenTo) + ",";
  } else if (destined) {
    taken = std::string("\"") + (m_options.moveTo.empty() ? "copy" : "move") +
            "_failed\":" + JsonString(handset::ErrorText(r.takeError)) + ",";
  }
  // The hash, member and destination parts are each either empty or end in a comma, and "action"
  // always follows, so any mix of them leaves valid JSON.
  std::printf("{\"path\":%s,\"virus\":%s,\"signature\":%d,%s%s%s\"action\":\"%s\",\"result\":\"%s\"}\n",
              JsonPath(r.path).c_str(), JsonString(handset::Utf16ToUtf8(r.virusName)).c_str(), r.signatureIndex, hash,
              JsonMember(r.member).c_str(), taken.c_str(), ActionName(m_options.action), OutcomeWord(r.outcome));
}

void JsonReport::Summary(const ScanSummary& s) {
  std::printf("{\"summary\":{\"known_viruses\":%zu,\"scanned_files\":%d,\"infected_files\":%d,"
              "\"errors\":%d,\"archive_skips\":%d,\"hash_signatures\":%zu,\"load_seconds\":%.6f,\"seconds\":%.6f}}\n",
              s.knownViruses, m_scanned, m_infected, m_errors, m_archiveSkips, s.hashSignatures, s.loadSeconds,
              s.seconds);
}
