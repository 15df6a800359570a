#include "language/DorvaException.h"

// Out of line so that the type information lives once, in the core library,
// for the program and every plug-in.
dorvaException::~dorvaException() = default;
