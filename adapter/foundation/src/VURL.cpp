/*
 * Wraps the text of a URL as an object that can be copied and compared, and ties the global setup
 * of libcurl to the class. The class record carries the initialiser that calls curl_global_init,
 * and its outcome is kept in a flag for callers to query. The text is stored as given, without
 * parsing.
 */
#include "VURL.h"

#include <curl/curl.h>

#include <atomic>
#include <new>

#include "VString.h"

namespace VFoundation {

namespace {

VClassSlot g_urlRecord{nullptr};
std::atomic<bool> g_curlReady{false};

// All of libcurl's global facilities.
constexpr long kCurlGlobalFlags = 3;
static_assert(kCurlGlobalFlags == CURL_GLOBAL_ALL);

VObject* MakeURL(VClass*) { return new (std::nothrow) VURL(); }

void InitializeURLClass(VClass*) { g_curlReady.store(curl_global_init(kCurlGlobalFlags) == CURLE_OK); }

}  // namespace

VClass* VURL::StaticClass() {
  return VClass::Obtain(g_urlRecord,
                        {"VURL", &VObject::StaticClass, &MakeURL, &InitializeURLClass, nullptr, sizeof(VURL)});
}

// False until the class initialiser has run, and also when libcurl reported an error.
bool VURL::IsCurlInitialized() { return g_curlReady.load(); }

VURL::VURL() : VObject(VURL::StaticClass()), m_text(VString::Create()) {}

// Makes a string of its own, so changing the copy leaves the source untouched.
VURL::VURL(const VURL& other) : VObject(other), m_text(VString::CreateWithString(other.GetText())) {}

VURL::~VURL() {
  if (m_text) m_text->Release();
}

VURL* VURL::Copy() { return new (std::nothrow) VURL(*this); }

bool VURL::IsEqual(VObject* other) {
  if (!other || other->GetClass() != GetClass()) return false;
  return IsEqualToURL(*static_cast<VURL*>(other));
}

VURL* VURL::SetFromURL(const VURL& other) {
  if (&other != this) SetText(other.GetText());
  return this;
}

bool VURL::IsEqualToURL(const VURL& other) {
  if (m_text) return m_text->IsEqualToCString(other.GetText());
  // Without a string of its own this URL reads as empty, so it equals only an empty one.
  return *other.GetText() == '\0';
}

const char* VURL::GetText() const { return m_text ? m_text->CString() : ""; }

void VURL::SetText(const char* text) {
  if (!m_text) m_text = VString::Create();
  if (m_text) m_text->SetString(text);
}

}  // namespace VFoundation
