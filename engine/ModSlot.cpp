#include "engine/ModSlot.h"

// ModSlot is a record of relaxed settings with inline accessors; its document
// form lives with the other readers and writers.
