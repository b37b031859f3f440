#pragma once
// A path in the fixed 260-character field the adapter's support routines pass around, and
// a list of them. Texts compare without regard to case.
#include <vector>

struct PathText {
  static constexpr int kCapacity = 260;

  PathText() = default;
  explicit PathText(const char* text) { Assign(text); }
  // Copies at most 259 characters and always terminates; false when the text was cut.
  bool Assign(const char* text);
  void Clear();
  const char* c_str() const { return text; }
  bool operator==(const PathText& other) const;
  bool operator<(const PathText& other) const;

  char text[kCapacity] = {};
};

using PathList = std::vector<PathText>;
