// Registration of the built-in control classes.
#include "WindowSystem.h"

namespace handset::windows {

// Registers the nine built-in control classes from one call. A new control needs its function both
// declared and called here, and a declaration whose name or parameters differ from the definition
// fails to link.
void RegisterStaticClass();
void RegisterEditClass();
void RegisterButtonClass();
void RegisterListBoxClass();
void RegisterUpDownClass();
void RegisterProgressClass();
void RegisterListViewClass();
void RegisterTreeViewClass();
void RegisterHtmlViewClass();

void RegisterControlClasses() {
  RegisterStaticClass();
  RegisterEditClass();
  RegisterButtonClass();
  RegisterListBoxClass();
  RegisterUpDownClass();
  RegisterProgressClass();
  RegisterListViewClass();
  RegisterTreeViewClass();
  RegisterHtmlViewClass();
}

}  // namespace handset::windows
