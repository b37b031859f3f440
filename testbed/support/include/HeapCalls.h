#pragma once
/* Counts the heap calls (malloc, calloc, realloc, free) a thread makes while it asks,
 * the C library's own and the loader's included. Under a sanitizer the runtime's hooks
 * count (it owns the allocator); otherwise this program's malloc family does, in front
 * of the C library's. Plain C, so that a C host can count too. */
#ifdef __cplusplus
extern "C" {
#endif

/* Once, before the first count. 0 when the hooks cannot be installed. */
int HeapCallsStart(void);
/* Counting on the calling thread on (non-zero) or off. */
void HeapCallsCountThisThread(int on);
/* The calls counted since the last take, on every counting thread. */
long HeapCallsTake(void);

#ifdef __cplusplus
}
#endif
