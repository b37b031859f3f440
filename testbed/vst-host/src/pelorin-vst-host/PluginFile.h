#pragma once
// The plug-in module a person names on the command line is a file, found from the
// current folder as every other file argument is: a bare name ("mygain.so") is the file
// of that name here, never a library the loader searches for elsewhere (the build's own
// QuorvinFX.so beside the program, say).
#include <optional>
#include <string>

namespace vsthost {

// What the loader is given for `named`: the same file, as a path it takes as one.
std::string PluginPath(const std::string& named);

// Why `named` cannot be a plug-in module (missing, a folder, not a regular file), in the
// words the other file arguments use; none when it is a file to try.
std::optional<std::string> PluginFileProblem(const std::string& named);

}  // namespace vsthost
