#pragma once
// Reads the debug log's settings from the environment now, on the calling thread,
// so that the first line an audio thread logs opens no file and waits for no one.
void PrepareDebugLog();
