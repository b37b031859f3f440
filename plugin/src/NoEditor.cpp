// The plug-in without its window: every refresh finds no editor and does nothing.
#include "QuorvinEditorLink.h"

QuorvinEditorParts CreateQuorvinEditor(Quorvin&) { return {}; }
