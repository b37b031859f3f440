#include "HeapCalls.h"

#include <stdatomic.h>
#include <stddef.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define HEAP_CALLS_BY_HOOKS 1
#endif
#define HEAP_CALLS_EXPORT __attribute__((visibility("default")))

/* Local to the program, so reading it costs no look-up and never allocates. */
static _Thread_local int heapCallsCounting;
static atomic_long heapCallsCounted;

static void NoteHeapCall(void) {
  if (heapCallsCounting) atomic_fetch_add_explicit(&heapCallsCounted, 1, memory_order_relaxed);
}

#ifdef HEAP_CALLS_BY_HOOKS

int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void*, size_t),
                                              void (*freeHook)(const volatile void*));

static void HeapCallsMallocHook(const volatile void* memory, size_t size) {
  (void)memory;
  (void)size;
  NoteHeapCall();
}

static void HeapCallsFreeHook(const volatile void* memory) {
  if (memory) NoteHeapCall();
}

int HeapCallsStart(void) {
  /* The runtime keeps a handful of hook pairs: install ours once per process. */
  static atomic_int installed;
  if (atomic_load(&installed)) return 1;
  if (__sanitizer_install_malloc_and_free_hooks(HeapCallsMallocHook, HeapCallsFreeHook) == 0) return 0;
  atomic_store(&installed, 1);
  return 1;
}

#else

void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* memory, size_t size);
void __libc_free(void* memory);

/* Exported, so that it stands in front of the C library's for every module. */
HEAP_CALLS_EXPORT void* malloc(size_t size) {
  NoteHeapCall();
  return __libc_malloc(size);
}

HEAP_CALLS_EXPORT void* calloc(size_t count, size_t size) {
  NoteHeapCall();
  return __libc_calloc(count, size);
}

HEAP_CALLS_EXPORT void* realloc(void* memory, size_t size) {
  NoteHeapCall();
  return __libc_realloc(memory, size);
}

HEAP_CALLS_EXPORT void free(void* memory) {
  if (memory) NoteHeapCall();
  __libc_free(memory);
}

int HeapCallsStart(void) { return 1; }

#endif

void HeapCallsCountThisThread(int on) { heapCallsCounting = on; }

long HeapCallsTake(void) { return atomic_exchange(&heapCallsCounted, 0); }
