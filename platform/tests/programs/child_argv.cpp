// Test child: writes its arguments after argv[0], each ended by a NUL, to "argv.out" in
// its working directory.
#include <fstream>
#include <string>

int main(int argc, char** argv) {
  std::ofstream out("argv.out", std::ios::binary | std::ios::trunc);
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    out.write(arg.c_str(), static_cast<std::streamsize>(arg.size() + 1));
  }
  return out ? 0 : 1;
}
