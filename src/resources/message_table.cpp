// Interim MessageTable: a plain table of the texts that start-up needs until
// the compressed table and its decoder are in place. LoadMessageTable has
// nothing to decode yet.
#include "resources/message_table.h"

char* MessageBase;

static const char* const Messages[] = {
    "This is an incomplete self-extractor;\nplease re-create the file and try again.",  // 0
    "", "", "", "", "", "",
    "NOAUTO",                                                                        // 7
    "",
    "AUTO",                                                                          // 9
    "This 32-bit self-extracting Zip file requires Windows 95, 98 or NT",            // 10
    "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "",
    "Error writing to %s.  Possible cause: disk full.",                              // 35
    "Error reading %s.  Possible cause: bad disk or file transfer error.",           // 36
    "", "",
    "Zip file is damaged, truncated, or has been changed since it was created.   "
    "If you downloaded this file, try downloading again.",                            // 39
};

void LoadMessageTable(void) {}

char* LookupMessage(int index) {
    if (index < 0 || index >= (int)(sizeof Messages / sizeof Messages[0])) return (char*)"";
    return (char*)Messages[index];
}
