// The class key of the web-browser control.
#include "win/error.h"
#include "win/registry.h"
#include "win/web_browser.h"

namespace win {

LONG RegisterWebBrowser(const std::string& modulePath, const char* backend) {
  const std::string classKey = "Software\\Classes\\CLSID\\" + StringFromGUID(CLSID_WebBrowser);
  // Creates the key or opens an existing one, writes one text value and closes the key even when
  // the write failed. The size is text.size() + 1 because REG_SZ data includes the closing zero.
  auto setText = [](const std::string& keyPath, const char* name, const std::string& text) {
    HKEY key = nullptr;
    LONG err = RegCreateKeyEx(HKEY_CURRENT_USER, keyPath.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr);
    if (err != ERROR_SUCCESS) return err;
    err = RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                        static_cast<DWORD>(text.size() + 1));
    RegCloseKey(key);
    return err;
  };
  // A null name writes the key's default value; if this fails, "Backend" is not written.
  LONG err = setText(classKey + "\\InprocServer32", nullptr, modulePath);
  if (err != ERROR_SUCCESS) return err;
  return setText(classKey, "Backend", backend ? backend : "engine");
}

}  // namespace win
