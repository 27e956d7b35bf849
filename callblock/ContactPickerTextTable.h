// The contact picker's own texts, the same in the section of each program that shows it
// (the call-blocking and the SMS filter managers); the texts that differ between the two
// come from the program's table.
#pragma once
#include "BuiltInText.h"

inline constexpr BuiltInText kContactPickerTexts[] = {
    // The contacts' phone kinds, in the order of the first step's rows.
    {u"IDS_MOBILEPHONE", u"移动电话"},
    {u"IDS_BUSINESSPHONE", u"工作电话"},
    {u"IDS_BUSINESSPHONE2", u"工作电话2"},
    {u"IDS_HOMEPHONE", u"住宅电话"},
    {u"IDS_HOMEPHONE2", u"住宅电话2"},
    {u"IDS_CARPHONE", u"车载电话"},
    {u"IDS_ASSITPHONE", u"助理电话"},
    {u"IDS_LISTSEL_PHONE", u"电话"},
    {u"IDS_TELSEL_PROMT", u"请选择电话类型"},
    {u"IDS_DLGCTTITLE", u"选择电话号码"},
};

// A text of the picker, named by its key.
using ContactPickerText = TextOf<kContactPickerTexts>;
