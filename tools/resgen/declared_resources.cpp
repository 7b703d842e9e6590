/*
 * Turns the two .inc files into the generator's resources by defining MESSAGE, DIALOG and CONTROL
 * as function calls before each include, so each declaration becomes one call, in file order.
 * Texts must arrive numbered 0, 1, 2 and so on, and each control joins the dialog declared most
 * recently. DeclaredResources then picks out the dialogs named Main and Password.
 */
#include "resgen/declared_resources.h"

#include "resgen/resgen_error.h"
#include "resgen/window_styles.h"
#include "resources/control_ids.h"

namespace resgen {
namespace {

void AddText(std::vector<std::string>& texts, size_t index, std::string text) {
    // A gap or a repeat is refused. For example, message 3 after messages 0 and 1 fails with
    // "message 3 where 2 comes next".
    if (index != texts.size())
        throw ResgenError("messages.inc: message " + std::to_string(index) + " where " +
                          std::to_string(texts.size()) + " comes next");
    texts.push_back(std::move(text));
}

std::vector<std::string> DeclaredTexts() {
    std::vector<std::string> texts;
// sizeof keeps every byte of the literal but its terminator.
#define MESSAGE(index, text) AddText(texts, index, std::string(text, sizeof(text) - 1));
#include "resources/messages.inc"
#undef MESSAGE
    return texts;
}

void AddControl(std::vector<DialogTemplate>& dialogs, DialogControl control) {
    if (dialogs.empty()) throw ResgenError("dialogs.inc: a control before the first dialog");
    dialogs.back().controls.push_back(std::move(control));
}

std::vector<DialogTemplate> DeclaredDialogs() {
    std::vector<DialogTemplate> dialogs;
// #name turns the bare identifier into the string Named matches, so DIALOG(Main, ...) yields
// "Main".
#define DIALOG(name, style, x, y, cx, cy, title, pointSize, face) \
    dialogs.push_back(DialogTemplate{#name, style, x, y, cx, cy, title, pointSize, face, {}});
#define CONTROL(id, windowClass, text, style, x, y, cx, cy) \
    AddControl(dialogs, DialogControl{id, windowClass, text, style, x, y, cx, cy});
#include "resources/dialogs.inc"
#undef DIALOG
#undef CONTROL
    return dialogs;
}

DialogTemplate Named(const std::vector<DialogTemplate>& dialogs, const std::string& name) {
    // If two dialogs share a name, the first one declared is returned.
    for (const DialogTemplate& dialog : dialogs)
        if (dialog.name == name) return dialog;
    throw ResgenError("dialogs.inc declares no dialog " + name);
}

}  // namespace

Resources DeclaredResources() {
    const std::vector<DialogTemplate> dialogs = DeclaredDialogs();
    return Resources{DeclaredTexts(), Named(dialogs, "Main"), Named(dialogs, "Password")};
}

}  // namespace resgen
