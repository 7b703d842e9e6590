/*
 * Serializes a DialogTemplate into the Win32 DLGTEMPLATE layout, with its control items, writing
 * every value low byte first. The header holds the style, control count and rectangle, an empty
 * menu and class, the title, and the point size and face only when DS_SETFONT is set. Each control
 * item starts on a 4-byte boundary counted from the template's first byte.
 */
#include "resgen/dialog_template.h"

#include "resgen/resgen_error.h"
#include "resgen/window_styles.h"

namespace resgen {
namespace {

void PutU16(Bytes& out, uint16_t value) {
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

void PutU32(Bytes& out, uint32_t value) {
    PutU16(out, static_cast<uint16_t>(value));
    PutU16(out, static_cast<uint16_t>(value >> 16));
}

void PutRect(Bytes& out, int16_t x, int16_t y, int16_t cx, int16_t cy) {
    // Signed coordinates are stored as their 16-bit two's complement, so -1 becomes FF FF.
    for (int16_t value : {x, y, cx, cy}) PutU16(out, static_cast<uint16_t>(value));
}

// A NUL-terminated UTF-16 string; "" is the single NUL that means "none".
void PutString(Bytes& out, const std::u16string& text, const std::string& what) {
    // A NUL inside the text would end the string early, at the point where a reader stops.
    if (text.find(u'\0') != std::u16string::npos)
        throw ResgenError(what + " contains a NUL character");
    for (char16_t c : text) PutU16(out, static_cast<uint16_t>(c));
    PutU16(out, 0);
}

}  // namespace

Bytes SerializeDialog(const DialogTemplate& dialog) {
    // The control count is a 16-bit field in the header.
    if (dialog.controls.size() > 0xFFFF)
        throw ResgenError("dialog " + dialog.name + " has more controls than a template can count");
    Bytes out;
    PutU32(out, dialog.style);
    PutU32(out, 0);  // extended style
    PutU16(out, static_cast<uint16_t>(dialog.controls.size()));
    PutRect(out, dialog.x, dialog.y, dialog.cx, dialog.cy);
    PutU16(out, 0);  // no menu
    PutU16(out, 0);  // the standard dialog class
    PutString(out, dialog.title, "the title of dialog " + dialog.name);
    // The point size and face are written only under DS_SETFONT, because without that style a
    // reader expects no font fields here.
    if (dialog.style & DS_SETFONT) {
        PutU16(out, dialog.pointSize);
        PutString(out, dialog.face, "the font of dialog " + dialog.name);
    }
    for (const DialogControl& control : dialog.controls) {
        const std::string what = "control " + std::to_string(control.id) + " of dialog " + dialog.name;
        while (out.size() % 4) out.push_back(0);
        PutU32(out, control.style);
        PutU32(out, 0);  // extended style
        PutRect(out, control.x, control.y, control.cx, control.cy);
        PutU16(out, control.id);
        // A class given as an atom is written as 0xFFFF followed by the atom. Otherwise the class
        // name is written as a string, and an empty name is refused because it would write only
        // the NUL that means "none".
        if (control.windowClass.atom) {
            PutU16(out, 0xFFFF);
            PutU16(out, control.windowClass.atom);
        } else {
            if (control.windowClass.name.empty()) throw ResgenError(what + " has no class");
            PutString(out, control.windowClass.name, "the class of " + what);
        }
        PutString(out, control.text, "the text of " + what);
        // A creation-data size of zero, so no creation data follows the item.
        PutU16(out, 0);  // no creation data
    }
    return out;
}

}  // namespace resgen
