#pragma once
// Writing toolkit objects as XML forms and reading forms given as text, for the tests.
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "VObject.h"
#include "VXMLFile.h"

namespace ctrltest {

inline std::string TempPath(const char* name) {
  const char* dir = std::getenv("TMPDIR");
  return std::string(dir && *dir ? dir : "/tmp") + "/" + name;
}

// The form text of the object written under `name` inside a <form> root.
inline std::string WriteForm(const char* name, VFoundation::VObject* object) {
  const std::string path = TempPath("written-form.xml");
  VFoundation::VXMLFile out;
  EXPECT_TRUE(out.OpenForWriting(path.c_str(), "form"));
  out.SerializeObject(name, object);
  EXPECT_TRUE(out.SaveAndClose());
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

inline bool OpenForm(VFoundation::VXMLFile& file, const std::string& text) {
  return file.OpenFromText("form", text.c_str(), static_cast<std::uint32_t>(text.size()), "form");
}

}  // namespace ctrltest
