// The widget toolkit's XML forms: a document under any root, loaded once into a root
// (its "rootPanel") and once into a plain control (the first "object" element).
#include <cstddef>
#include <cstdint>

#include "Ctrl.h"
#include "CtrlLibrary.h"
#include "CtrlRoot.h"
#include "CtrlStyle.h"
#include "FoundationLibrary.h"
#include "VXMLFile.h"

using VFoundation::VXMLFile;

// Start-up allocates for good; done here, every input can be checked for leaks.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  VFoundation::InitializeLibrary();
  VCtrl::InitializeLibrary();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 1u << 20) return 0;
  VXMLFile file;
  if (!file.OpenFromText("form", reinterpret_cast<const char*>(data), static_cast<std::uint32_t>(size), nullptr))
    return 0;
  {
    VCtrl::CtrlRoot root;
    root.LoadFromXML(&file);
  }
  if (file.EnterElement("object")) {
    VCtrl::Ctrl panel;
    panel.LoadFromXML(&file);
  }
  // Styles a form registers outlive it; each input starts from none.
  VCtrl::CtrlStyle::ClearRegistry();
  return 0;
}
