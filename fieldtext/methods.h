// fieldtext's method table, for the tests that check the registrations.
#pragma once

#include "host/plugin.h"

namespace fieldtext {

// The thirteen method records, in the order the methods are registered.
extern const host::MethodDefinition MethodTable[13];

}  // namespace fieldtext
