/* A host written in C that loads the client library as a plug-in brings it in (dlopen:
 * the library's C++ runtime comes with it, so that runtime's thread-local storage is
 * made per thread on first use), runs blocks through the exports, and counts the heap
 * calls an audio thread makes in the blocks under test:
 *
 *   client_tls_probe <library> <unit a.b.c.d> first-block
 *       a thread that never ran a block runs one
 *   client_tls_probe <library> <unit a.b.c.d> while-loading <tls module> <folder> <copies>
 *       after each copy of the module (under its own name in the folder) another thread
 *       loads, the audio thread runs a block
 *
 * Prints "heap calls: <n>" and exits 0; any other exit means the probe could not run. */
#define _GNU_SOURCE
#include <arpa/inet.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include "HeapCalls.h"

#if defined(__SANITIZE_ADDRESS__)
/* As in every test program: the runtime does not follow the TLS blocks of modules
 * loaded at run time (see testbed/support/src/sanitizer_options.cpp). */
__attribute__((visibility("default"), used)) const char* __asan_default_options(void) {
  return "intercept_tls_get_addr=0";
}
#endif

enum { kFrames = 64, kWarmBlocks = 8, kMostCopies = 256 };

typedef void (*VoidCall)(void);
typedef uint32_t (*CountCall)(double);
typedef void (*SendAudioCall)(uint32_t, uint32_t, const void*, const float*, const float*, int32_t);
typedef void (*RequestCall)(const void*);
typedef _Bool (*FlagCall)(void);

static struct {
  VoidCall processLock, processUnlock, receiveAudio;
  CountCall bufferCount;
  SendAudioCall sendAudio;
  RequestCall requestAudio;
  FlagCall audioDropouts;
} exports;

static uint32_t unitAddress;
static double blockTime;
static float samples[2 * kFrames];

static void* Bind(void* library, const char* name) {
  void* entry = dlsym(library, name);
  if (!entry) {
    fprintf(stderr, "client_tls_probe: no %s\n", name);
    exit(3);
  }
  return entry;
}

static void BindExports(const char* path) {
  void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    fprintf(stderr, "client_tls_probe: %s\n", dlerror());
    exit(3);
  }
  exports.processLock = (VoidCall)Bind(library, "_ZN13QuorvinClient11ProcessLockEv");
  exports.processUnlock = (VoidCall)Bind(library, "_ZN13QuorvinClient13ProcessUnlockEv");
  exports.bufferCount = (CountCall)Bind(library, "_ZN13QuorvinClient11BufferCountEd");
  exports.sendAudio = (SendAudioCall)Bind(library, "_ZN13QuorvinClient9SendAudioEjjPK11VstTimeInfoPKfS4_i");
  exports.receiveAudio = (VoidCall)Bind(library, "_ZN13QuorvinClient12ReceiveAudioEv");
  exports.requestAudio = (RequestCall)Bind(library, "_ZN13QuorvinClient12RequestAudioEPK11VstTimeInfo");
  exports.audioDropouts = (FlagCall)Bind(library, "_ZN13QuorvinClient13AudioDropoutsEv");
}

/* One host block as a streaming plug-in runs it. */
static void Block(void) {
  blockTime += kFrames;
  exports.processLock();
  exports.bufferCount(blockTime);
  exports.sendAudio(unitAddress, 0, NULL, samples, samples + kFrames, kFrames);
  exports.receiveAudio();
  exports.requestAudio(NULL);
  (void)exports.audioDropouts();
  exports.processUnlock();
}

static void CountedBlock(void) {
  HeapCallsCountThisThread(1);
  Block();
  HeapCallsCountThisThread(0);
}

static void* FirstBlockThread(void* unused) {
  (void)unused;
  CountedBlock();
  return NULL;
}

static int FirstBlock(void) {
  for (int i = 0; i < kWarmBlocks; ++i) Block();
  pthread_t audio;
  if (pthread_create(&audio, NULL, FirstBlockThread, NULL) != 0) return 4;
  pthread_join(audio, NULL);
  return 0;
}

/* The audio thread and the loader take turns: turn n is the loader's for even n. */
static pthread_mutex_t turnMutex = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t turnChanged = PTHREAD_COND_INITIALIZER;
static int turn;
static int copies;
static char copyPaths[kMostCopies][512];
static void* loaded[kMostCopies];

static void WaitForTurn(int parity, int* n) {
  pthread_mutex_lock(&turnMutex);
  while (turn % 2 != parity) pthread_cond_wait(&turnChanged, &turnMutex);
  *n = turn / 2;
  pthread_mutex_unlock(&turnMutex);
}

static void EndTurn(void) {
  pthread_mutex_lock(&turnMutex);
  ++turn;
  pthread_cond_broadcast(&turnChanged);
  pthread_mutex_unlock(&turnMutex);
}

static void* LoaderThread(void* unused) {
  (void)unused;
  for (int n = 0; n < copies;) {
    WaitForTurn(0, &n);
    if (n >= copies) break;
    loaded[n] = dlopen(copyPaths[n], RTLD_NOW | RTLD_LOCAL);
    if (loaded[n]) {
      int (*touch)(void) = (int (*)(void))dlsym(loaded[n], "TlsModuleTouch");
      if (touch) touch();
    }
    EndTurn();
  }
  return NULL;
}

static void* AudioThread(void* unused) {
  (void)unused;
  for (int i = 0; i < kWarmBlocks; ++i) Block();
  for (int n = 0; n < copies;) {
    WaitForTurn(1, &n);
    CountedBlock();
    EndTurn();
    ++n;
  }
  return NULL;
}

static int CopyFile(const char* from, const char* to) {
  int in = open(from, O_RDONLY | O_CLOEXEC);
  if (in < 0) return -1;
  struct stat status;
  int out = open(to, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0700);
  int result = -1;
  if (out >= 0 && fstat(in, &status) == 0 && sendfile(out, in, NULL, (size_t)status.st_size) == status.st_size) {
    result = 0;
  }
  if (out >= 0) close(out);
  close(in);
  return result;
}

static int WhileLoading(const char* module, const char* folder, int count) {
  if (count <= 0 || count > kMostCopies) return 2;
  copies = count;
  for (int n = 0; n < copies; ++n) {
    snprintf(copyPaths[n], sizeof copyPaths[n], "%s/tls_module_copy_%d.so", folder, n);
    if (CopyFile(module, copyPaths[n]) != 0) return 5;
  }
  pthread_t audio, loader;
  if (pthread_create(&audio, NULL, AudioThread, NULL) != 0) return 4;
  if (pthread_create(&loader, NULL, LoaderThread, NULL) != 0) return 4;
  pthread_join(audio, NULL);
  pthread_join(loader, NULL);
  int missing = 0;
  for (int n = 0; n < copies; ++n) {
    if (loaded[n]) {
      dlclose(loaded[n]);
    } else {
      ++missing;
    }
    unlink(copyPaths[n]);
  }
  if (missing) {
    fprintf(stderr, "client_tls_probe: %d copies did not load\n", missing);
    return 5;
  }
  return 0;
}

int main(int argc, char** argv) {
  struct in_addr unit;
  if (argc < 4 || inet_pton(AF_INET, argv[2], &unit) != 1) {
    fprintf(stderr, "client_tls_probe: bad arguments\n");
    return 2;
  }
  if (!HeapCallsStart()) return 6;
  unitAddress = ntohl(unit.s_addr);
  BindExports(argv[1]);
  int status = 2;
  if (strcmp(argv[3], "first-block") == 0) {
    status = FirstBlock();
  } else if (strcmp(argv[3], "while-loading") == 0 && argc == 7) {
    status = WhileLoading(argv[4], argv[5], atoi(argv[6]));
  }
  if (status == 0) printf("heap calls: %ld\n", HeapCallsTake());
  fflush(stdout);
  return status;
}
