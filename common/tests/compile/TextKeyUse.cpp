// A program's use of its table of built-in texts, compiled by check-text-keys.sh with the
// key and the identifier it names: a key or label the table lacks must not compile.
#include "BuiltInText.h"

inline constexpr BuiltInText kTexts[] = {
    {u"IDS_KNOWN", u"known"},
    {u"1013", u"label", kLabelKind},
    {u"1004", u"1013$", kButtonListKind},
};
using Text = TextOf<kTexts>;

const char16_t* Show(Text text) { return text.Default(); }
const char16_t* Use() { return Show(TEXT_KEY); }
constexpr const char16_t* kLabel = FindBuiltInLabel(kTexts, LABEL_ID);
const char16_t* UseLabel() { return kLabel; }
