// Windows frees a file when it is deleted, and a descriptor without delete
// sharing would keep it from being deleted at all: nothing is held.
#include "support/deferred_close.h"

void CloseLater(FileHandle held) { held.Reset(-1); }

void FinishClosing() {}
