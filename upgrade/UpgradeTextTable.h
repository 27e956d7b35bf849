// The upgrade program's texts: its section of the language file and every text it looks up
// there, each with its built-in text.
#pragma once
#include "BuiltInText.h"

inline constexpr const char16_t* kUpgradeSection = u"upgrade";

inline constexpr BuiltInText kUpgradeTexts[] = {
    // The download worker and the window.
    {u"msg_netic", u"Network initialization complete"},
    {u"msg_dcf", u"Downloading configuration file..."},
    {u"msg_dcfc", u"Downloading of configuration file complete"},
    {u"msg_fnbd", u"%d files need to be downloaded"},
    {u"msg_ouf", u"Obtaining update file (%s)"},
    {u"msg_dof", u"Download of (%s) complete"},
    {u"msg_sfic", u"Search for file information complete"},
    {u"msg_sdf", u"Downloading file (%s)"},
    {u"msg_dofc", u"Download of file (%s) complete"},
    {u"msg_iURL", u"Downloading file (%s)"},
    {u"app_title", u"Tarvel update program"},
    {u"msg_ulog", u"Update log"},
    {u"msg_eui", u"Exit? The update is incomplete."},
    {u"msg_lvai", u"Latest version already installed"},
    {u"msg_fou", u"Failed to obtain update files"},
    {u"msg_fign", u"Failed to initialize GPRS network. Try again in a few moments."},
    {u"msg_fou2",
     u"Failed to obtain update files. Ensure that your mobile is connected to a GPRS network."},
    {u"msg_lcf", u"Failed to load update configuration file"},
    {u"msg_lcf2",
     u"Failed to load update configuration file. The configuration file may be damaged."},
    {u"msg_flup", u"Failed to launch update program"},
    {u"msg_flup2", u"Failed to launch update program. Please try again."},
    // The upgrade program: a set that does not verify.
    {u"msg_usr", u"Update refused"},
    {u"msg_rkey", u"The update cannot be checked: no update key is installed. Nothing was changed."},
    {u"msg_rnol", u"The update files are not signed. Nothing was changed."},
    {u"msg_rsig", u"The signature of the update files is not valid. Nothing was changed."},
    {u"msg_rlst", u"The signed list of the update files is damaged. Nothing was changed."},
    {u"msg_rcnf", u"The update configuration does not match its signature. Nothing was changed."},
    {u"msg_rnam", u"The update names a file outside the program folder (%s). Nothing was changed."},
    {u"msg_rfil", u"The update file (%s) does not match its signature. Nothing was changed."},
    {u"msg_rres", u"The update names a file that the handset uses itself (%s). Nothing was changed."},
    {u"msg_rget", u"Failed to obtain update file (%s). Nothing was changed."},
    // The update server: the address a failure tried, the server a run uses, its dialog.
    {u"msg_addr", u"Address tried: %s"},
    {u"msg_srvl", u"Update server: %s"},
    {u"msg_srvt", u"Update server"},
    {u"msg_srvc", u"When this is empty, the address in the installed configuration is used: %s"},
    {u"msg_srvb", u"This is not an http or https address that the handset can use."},
    {u"msg_srvs", u"The address could not be saved."},
    {u"1101", u"Address of the update server:", kLabelKind},
    {u"4008", u"Exit", kLabelKind},  // also the program's string 102
    {u"4009", u"Menu", kLabelKind},
    {u"4010", u"Update server", kLabelKind},
    {u"4011", u"OK", kLabelKind},
    {u"4012", u"Cancel", kLabelKind},
    {u"101", u"4008,4009$", kButtonListKind},
    {u"104", u"4011,4012$", kButtonListKind},
};

// A text of the program, named by its key.
using UpgradeText = TextOf<kUpgradeTexts>;

// The built-in text of a control, menu item or soft key of the program's resources.
consteval const char16_t* UpgradeLabel(int id) { return FindBuiltInLabel(kUpgradeTexts, id); }
