// The Windows window and control style bits, dialog button ids and system
// control classes that the dialog templates use, by value: the generator runs
// on the build machine, where there is no windows.h. Only the generator's own
// sources include this, never a header: the names are the system's.
#ifndef QUONDA_RESGEN_WINDOW_STYLES_H
#define QUONDA_RESGEN_WINDOW_STYLES_H

#include <cstdint>

#include "resgen/dialog_template.h"

namespace resgen {

// Window styles.
constexpr uint32_t WS_POPUP = 0x80000000u;
constexpr uint32_t WS_CHILD = 0x40000000u;
constexpr uint32_t WS_VISIBLE = 0x10000000u;
constexpr uint32_t WS_CAPTION = 0x00C00000u;  // title bar and border
constexpr uint32_t WS_BORDER = 0x00800000u;
constexpr uint32_t WS_SYSMENU = 0x00080000u;
constexpr uint32_t WS_GROUP = 0x00020000u;
constexpr uint32_t WS_TABSTOP = 0x00010000u;

// Dialog styles.
constexpr uint32_t DS_MODALFRAME = 0x00000080u;
constexpr uint32_t DS_SETFONT = 0x00000040u;  // the template names its font
constexpr uint32_t DS_3DLOOK = 0x00000004u;

// Static control styles.
constexpr uint32_t SS_LEFT = 0x00000000u;
constexpr uint32_t SS_CENTER = 0x00000001u;
constexpr uint32_t SS_NOPREFIX = 0x00000080u;  // '&' is shown, not an accelerator

// Edit control styles.
constexpr uint32_t ES_PASSWORD = 0x00000020u;
constexpr uint32_t ES_AUTOHSCROLL = 0x00000080u;

// Button styles.
constexpr uint32_t BS_PUSHBUTTON = 0x00000000u;
constexpr uint32_t BS_DEFPUSHBUTTON = 0x00000001u;
constexpr uint32_t BS_AUTOCHECKBOX = 0x00000003u;

// The ids a dialog manager gives its OK and Cancel commands.
constexpr uint16_t IDOK = 1;
constexpr uint16_t IDCANCEL = 2;

// The system control classes, by the atoms a template names them with.
const ControlClass BUTTON{0x0080, {}};
const ControlClass EDIT{0x0081, {}};
const ControlClass STATIC{0x0082, {}};

}  // namespace resgen

#endif
