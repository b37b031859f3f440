#pragma once
// A line of the library's audio path that carries an error number: queued as
// PrettyDebugMessageQueued queues, and ": <the system's text for error>" is put before
// its newline when the flush writes it, off the audio thread (translating the number
// takes the C library's locks and allocates in most locales).
void PrettyDebugMessageWithError(int error, const char* sourceFile, const char* function, int line, const char* format,
                                 ...) __attribute__((format(printf, 5, 6)));
