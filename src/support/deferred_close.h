// Freeing a removed file's blocks and cached pages costs tens of
// milliseconds for a listing of some 50 MB, and it happens when its last
// descriptor is closed. So a file about to be removed can be held open by
// a descriptor that a helper thread closes while the run goes on with its
// next job. Nothing is read or written through such a descriptor, and its
// close is not checked: the file has no name any more.
#pragma once

#include "support/text_file.h"

// Hands the descriptor in held to the helper thread to close; closes it
// here where no thread can be started.
void CloseLater(FileHandle held);

// Returns once every descriptor handed to CloseLater is closed.
void FinishClosing();
