// Result texts, detection log lines and the scan summary.
#include "ScanTexts.h"

#include "LanguageFormat.h"
#include "ScannerTexts.h"

#include <iterator>

namespace {

struct ResultTextEntry {
  const char16_t* key;
  const char16_t* def;
};

// Indexed by result code.
constexpr ResultTextEntry kResultTexts[] = {
    {u"IDS_IGNORE", u"忽略"},   {u"IDS_CLEANS", u"清除成功"},  {u"IDS_DELETES", u"删除成功"},
    {u"IDS_QUARANS", u"隔离成功"}, {u"IDS_CLEANF", u"清除失败"}, {u"IDS_DELETEF", u"删除失败"},
    {u"IDS_QUARANF", u"隔离失败"},
};

constexpr const char16_t* kSummaryDefault = u"本次共扫描文件 %d 个，发现病毒 %d 个。";

}  // namespace

std::u16string ResultText(const CScannerTexts& texts, int32_t result) {
  if (result < 0 || result >= static_cast<int32_t>(std::size(kResultTexts))) return {};
  return texts.Get(kResultTexts[result].key, kResultTexts[result].def);
}

std::u16string DetectionLogText(std::u16string_view virusName, std::u16string_view path,
                                std::u16string_view resultText) {
  std::u16string text(virusName);
  text += u',';
  text += path;
  text += u',';
  text += resultText;
  return text;
}

std::u16string ArchiveSkipLogText(const CScannerTexts& texts, std::u16string_view path, const ArchiveSkipEntry& skip) {
  static constexpr ResultTextEntry kSkipTexts[] = {
      {u"IDS_ARCSKIP_SIZE", u"压缩包数据超过限制，其余部分未扫描"},
      {u"IDS_ARCSKIP_MEMBERSIZE", u"压缩包成员过大，其余部分未扫描"},
      {u"IDS_ARCSKIP_MEMBERS", u"压缩包成员过多，其余部分未扫描"},
      {u"IDS_ARCSKIP_DEPTH", u"压缩包嵌套过深，未扫描"},
      {u"IDS_ARCSKIP_RATIO", u"压缩比过高，其余部分未扫描"},
      {u"IDS_ARCSKIP_ENCRYPTED", u"加密的成员，未扫描"},
      {u"IDS_ARCSKIP_DAMAGED", u"压缩包已损坏，其余部分未扫描"},
  };
  // Indexed by ArchiveSkip.
  static_assert(std::size(kSkipTexts) == static_cast<size_t>(ArchiveSkip::kDamaged) + 1);
  const ResultTextEntry& entry = kSkipTexts[static_cast<size_t>(skip.reason)];
  std::u16string text = texts.Get(entry.key, entry.def);
  text += u',';
  text += path;
  text += u',';
  text += MemberChainText(skip.chain);
  return text;
}

std::u16string SummaryText(const CScannerTexts& texts, int32_t scanned, int32_t found) {
  std::u16string format = texts.Get(u"IDS_SCANRESULT", kSummaryDefault);
  char16_t buffer[kSummaryRoom];
  FormatLanguageText(buffer, kSummaryRoom, format.c_str(), kSummaryDefault, {scanned, found});
  return buffer;
}

std::u16string DatabaseFailureText(const CScannerTexts& texts) {
  return texts.Get(u"IDS_DBLOAD_FAIL", u"病毒库文件无法加载，未能扫描。请重新安装或升级病毒库。");
}

std::u16string HashDatabaseDamagedText(const CScannerTexts& texts) {
  return texts.Get(u"IDS_HASHDB_DAMAGED", u"哈希病毒库文件已损坏，本次只用其余病毒库扫描。请重新安装或升级病毒库。");
}
