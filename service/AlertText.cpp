// The detection bubble's HTML.
#include "AlertText.h"

#include "LanguageFormat.h"
#include "ServiceModule.h"

namespace {

// Builds the bubble's markup by putting a path, a virus name and a result into a format with three
// %s places. The format comes from the language text or from this default, and each value is
// escaped before formatting, so the values add no tags of their own.
constexpr char16_t kAlertDefault[] =
    u"<html><body><form method=\"POST\" action=> 文件路径：<font color=\"#FF0000\"><b>%s</b></font><br>"
    u"病毒名称：<font color=\"#FF0000\"><b>%s</b></font><br>查杀结果：<font color=\"#FF0000\"><b>%s</b></font>"
    u"<p align=right><input type=button name='cmd:10' value='确定'> </p></body></html>";

}  // namespace

// Works in one pass over the input, so the "&" of a reference it writes is not escaped again:
// a<b&c becomes a&lt;b&amp;c.
std::u16string EscapeHtml(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (char16_t c : text) {
    switch (c) {
      case u'<': out += u"&lt;"; break;
      case u'>': out += u"&gt;"; break;
      case u'&': out += u"&amp;"; break;
      case u'"': out += u"&quot;"; break;
      case u'\'': out += u"&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

std::u16string AlertText(std::u16string_view path, std::u16string_view virusName, std::u16string_view result) {
  const std::u16string format = ServiceText(u"IDS_FSCREATEMSG", kAlertDefault);
  const std::u16string p = EscapeHtml(path), v = EscapeHtml(virusName), r = EscapeHtml(result);
  // One unit more than the limit, for the terminating zero. The limit counts escaped text, so a
  // double quote in a path uses six characters of it.
  char16_t text[kAlertTextLimit + 1];
  FormatLanguageText(text, std::size(text), format.c_str(), kAlertDefault, {p.c_str(), v.c_str(), r.c_str()});
  return text;
}
