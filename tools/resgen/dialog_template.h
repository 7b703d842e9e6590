// Dialog templates as the Windows dialog manager reads them from memory: a
// DLGTEMPLATE header with its menu, class, title and font, then one
// DLGITEMTEMPLATE per control, each on a 4-byte boundary from the start.
#ifndef QUONDA_RESGEN_DIALOG_TEMPLATE_H
#define QUONDA_RESGEN_DIALOG_TEMPLATE_H

#include <cstdint>
#include <string>
#include <vector>

namespace resgen {

using Bytes = std::vector<uint8_t>;

// A control's window class: a system class by atom, or a class by name.
struct ControlClass {
    uint16_t atom = 0;   // non-zero: the 0xFFFF-and-atom form
    std::u16string name; // used when atom is 0
};

inline ControlClass ClassNamed(std::u16string name) { return ControlClass{0, std::move(name)}; }

struct DialogControl {
    uint16_t id = 0;
    ControlClass windowClass;
    std::u16string text;  // "" for none
    uint32_t style = 0;   // the extended style is always 0
    int16_t x = 0, y = 0, cx = 0, cy = 0;
};

struct DialogTemplate {
    std::string name;     // for messages
    uint32_t style = 0;   // the extended style is always 0; no menu, the standard class
    int16_t x = 0, y = 0, cx = 0, cy = 0;
    std::u16string title;
    uint16_t pointSize = 0;  // font, written when style has DS_SETFONT
    std::u16string face;
    std::vector<DialogControl> controls;
};

// The template's bytes, little-endian, with no padding behind the last control.
Bytes SerializeDialog(const DialogTemplate& dialog);

}  // namespace resgen

#endif
