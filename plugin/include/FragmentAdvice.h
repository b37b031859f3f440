#pragma once
// What the editor tells a person whose stream drops out while each block's reply crosses
// the network in pieces: a reply larger than the way's MTU travels as IP fragments, all
// of which must arrive, and a lossy network loses such replies whole, for seconds at a
// time once the kernel's reassembly memory fills. Nothing in the plug-in mends that; a
// smaller block does.
#include <cstddef>

// Writes the advice into `text` for unit blocks of `frames` on a way whose MTU is `mtu`
// bytes; false (and nothing written) where a reply fits one packet or the MTU is unknown.
bool FragmentAdvice(int frames, int mtu, char* text, std::size_t size);
