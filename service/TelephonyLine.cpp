// The service's telephony line, where the incoming-call blocking attaches: IniTAPILine runs
// at every start of the service, CloseLine at every stop and clean-up.
//
// The handset's radio and its line interface are not part of the platform yet, so no line
// can be opened: IniTAPILine reports that, and calls are not screened.
#include "Svcer.h"

bool Svcer::IniTAPILine() { return false; }

void Svcer::CloseLine() {
  line = 0;
  lineApp = 0;
}
