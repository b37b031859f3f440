#pragma once
// Marks the client library's entry points; everything else stays hidden.
#define QUORVIN_EXPORT __attribute__((visibility("default")))

// Marks a function of a block's path on the audio thread (the plug-in's and the
// library's). They are laid out together (GCC puts hot functions in .text.hot, which the
// linker gathers), so that a block runs through a few pages of code rather than one or
// two per source file: where every system call flushes the TLB (page-table isolation on
// a processor without PCID, as in many virtual machines), each page costs a walk again
// after each datagram sent.
#define QUORVIN_AUDIO_PATH [[gnu::hot]]
