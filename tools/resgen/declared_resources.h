// The texts and dialog templates declared in src/resources/messages.inc and
// src/resources/dialogs.inc, compiled into the generator.
#ifndef QUONDA_RESGEN_DECLARED_RESOURCES_H
#define QUONDA_RESGEN_DECLARED_RESOURCES_H

#include "resgen/generator.h"

namespace resgen {

// Throws ResgenError when the declarations are out of order or incomplete.
Resources DeclaredResources();

}  // namespace resgen

#endif
