#include "output.h"

// Generation is not built yet: the driver's call returns without writing anything.
uint16_t OutputObjects(std::ostream&, TTFont&, const AmbrelOptions&) { return ERR_NONE; }
