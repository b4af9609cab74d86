/*
 * Returns the version string set at build time by LUCIDRA_VERSION_STRING.
 */
#include "lucidra/version.h"

namespace lucidra {

std::string_view version() { return LUCIDRA_VERSION_STRING; }

}  // namespace lucidra
