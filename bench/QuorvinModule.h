// Quorvin FX as the plug-in benchmarks load it: the built module beside the program,
// a program that streams to a unit chosen by hand, and one instance's stereo buffers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bench {

// QuorvinFX.so in the folder of the running program.
std::string QuorvinModulePath();

// A copy of it in a folder of its own, made on the first call and removed when the
// program ends; empty when it cannot be made. Loaded as a module apart from the one
// above, its instances keep switches of their own: the processing lock switched off
// for them leaves it on for the other's.
std::string QuorvinModuleCopyPath();

// A program that streams to `address` on channel `routing`, as a user saves it: the
// version big-endian, the rest the little-endian record image.
std::vector<unsigned char> ManualPreset(std::uint32_t address, int routing);

// Both channels of one instance's input and output; the simulated unit answers the
// input negated.
struct StereoBlock {
  StereoBlock(int frames, float level)
      : left(static_cast<std::size_t>(frames), level), right(left), outLeft(left.size()), outRight(left.size()) {}
  std::vector<float> left, right, outLeft, outRight;
  float* inputs[2] = {left.data(), right.data()};
  float* outputs[2] = {outLeft.data(), outRight.data()};

  bool Played(float level) const {
    for (const std::vector<float>* out : {&outLeft, &outRight})
      for (float sample : *out)
        if (sample != -level) return false;
    return true;
  }
};

}  // namespace bench
