// Until the main dialog exists there is nothing for the user to click on
// during a run, so the poll never finds an abort request.
#include "ui/abort_poll.h"

int PollForAbort(void) { return 0; }
