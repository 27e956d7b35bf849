// The result texts and the detection bubble's HTML.
#include "AlertText.h"

#include "LanguageFormat.h"
#include "ServiceModule.h"

namespace {

constexpr KivSvcText kAlert = u"IDS_FSCREATEMSG";

}  // namespace

std::u16string ResultText(int32_t result) {
  // The result code is the index, so the order is fixed: 0 is ignored, 1 to 3 are the successes
  // and 4 to 6 the failures of clean, delete and quarantine; 5 gives IDS_DELETEFAILED.
  static constexpr KivSvcText kTexts[] = {
      u"IDS_IGNORE",     u"IDS_CLEANSUCCED", u"IDS_DELETESUCCED", u"IDS_QUARSUCCED",
      u"IDS_CLEANFAILED", u"IDS_DELETEFAILED", u"IDS_QUARFAILED",
  };
  if (result < 0 || result >= static_cast<int32_t>(std::size(kTexts))) return {};
  std::u16string text = ServiceText(kTexts[result]);
  if (text.size() > kResultTextLimit) text.resize(kResultTextLimit);
  return text;
}

std::u16string EscapeHtml(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  // One pass over the input, so the ampersand of a reference just written is not escaped again.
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
  const std::u16string format = ServiceText(kAlert);
  // Only the values are escaped; markup in the format stays markup. The named strings keep the
  // pointers passed below valid.
  const std::u16string p = EscapeHtml(path), v = EscapeHtml(virusName), r = EscapeHtml(result);
  // One unit more than the limit, for the terminating null.
  char16_t text[kAlertTextLimit + 1];
  FormatLanguageText(text, std::size(text), format.c_str(), kAlert.Default(), {p.c_str(), v.c_str(), r.c_str()});
  return text;
}
