// Control ids of the main dialog and the password dialog, as the two dialog
// templates (dialogs.inc) give them.
#ifndef QUONDA_RESOURCES_CONTROL_IDS_H
#define QUONDA_RESOURCES_CONTROL_IDS_H

// winuser.h names a cursor IDC_HELP; the stub does not use it.
#ifdef IDC_HELP
#undef IDC_HELP
#endif

#define IDC_PROMPT         101
#define IDC_OVERWRITE      102
#define IDC_COMMAND_TEXT   103
#define IDC_HELP           104
#define IDC_FOLDER_LABEL   105
#define IDC_FOLDER         106
#define IDC_STATUS         109
#define IDC_RUN_WHEN_DONE  111
#define IDC_ABOUT          112
#define IDC_RUN_ARCHIVER   113
#define IDC_BROWSE         115
#define IDC_METER          201
#define IDC_PWD_TEXT       401
#define IDC_PWD_EDIT       402

#endif
