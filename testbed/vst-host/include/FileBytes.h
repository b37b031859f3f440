#pragma once
// Reads a whole input file for the hosts' readers (WAV, MIDI, chunks), with a reason a
// person can act on when it cannot: a missing file, a folder, a file without read
// permission and a read error are told apart, each with the file's name.
#include <string>
#include <vector>

namespace vsthost {

// "PATH: no such file", "PATH: is a folder, not a file", ... for an errno of open or read.
std::string FileReadProblem(const std::string& path, int error);

bool ReadFileBytes(const std::string& path, std::vector<unsigned char>& bytes, std::string& error);

}  // namespace vsthost
