// The MessageTable: entries 0 to 51 are message texts, entry 52 the main
// dialog template.
#ifndef QUONDA_RESOURCES_MESSAGE_TABLE_H
#define QUONDA_RESOURCES_MESSAGE_TABLE_H

#define MSG_INCOMPLETE        0   // "This is an incomplete self-extractor;..."
#define MSG_NOAUTO            7
#define MSG_AUTO              9
#define MSG_NEEDS_WINDOWS4    10
#define MSG_DAMAGED           39  // "Zip file is damaged, truncated, ..."

#ifdef __cplusplus
extern "C" {
#endif

// Decodes the table into place at set-up; raises a fatal error when it cannot.
void LoadMessageTable(void);
// The address of entry index (0..52). Not range-checked: callers pass constants.
char* LookupMessage(int index);

#ifdef __cplusplus
}
#endif

#endif
