// Pages for tests: file addresses are read from disc, "about:blank" is empty, other
// addresses are recorded without being fetched. Everything happens inside the call.
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>

#include "PageBackend.h"
#include "PageText.h"
#include "win/web_browser.h"

namespace browser {

namespace {

constexpr char kPageClass[] = "PelorinScriptedPage";
// Pages larger than this are not read: a test page is small, and a stray address must
// not pull a huge file into memory.
constexpr std::streamoff kMaxPageBytes = 16 * 1024 * 1024;

// The window's user data holds the PageEvents pointer only between Open and Close; outside that
// time input goes to the default handling alone. Reported messages still get the default handling
// afterwards.
win::LRESULT PageWindowProc(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
  auto* events = reinterpret_cast<PageEvents*>(win::GetWindowLongPtr(hwnd, win::GWLP_USERDATA));
  const bool input = (message >= win::WM_KEYFIRST && message <= win::WM_KEYLAST) ||
                     (message >= win::WM_MOUSEFIRST && message <= win::WM_MOUSELAST);
  if (events && input) events->WindowMessage(message, wParam, lParam);
  return win::DefWindowProc(hwnd, message, wParam, lParam);
}

// A class name is registered once per process, however many controls open windows.
void RegisterPageClass() {
  static std::once_flag once;
  std::call_once(once, [] {
    win::WNDCLASS wc{};
    wc.lpfnWndProc = PageWindowProc;
    wc.lpszClassName = kPageClass;
    win::RegisterClass(&wc);
  });
}

bool ReadPage(const std::string& path, std::string& html) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  // A failed tellg gives -1. A file of exactly 16777216 bytes is still read.
  if (size < 0 || size > kMaxPageBytes) return false;
  // Without going back to the start the iterators would find nothing to read.
  in.seekg(0);
  html.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

class ScriptedPages final : public PageBackend {
 public:
  explicit ScriptedPages(PageEvents& events) : events_(events) {}
  ~ScriptedPages() override { Close(); }

  win::HWND Open(win::HWND parent, const win::RECT& r) override {
    // A second Open gives back the first window and ignores the new parent and rectangle.
    if (window_) return window_;
    RegisterPageClass();
    window_ = win::CreateWindowEx(0, kPageClass, "", win::WS_CHILD | win::WS_VISIBLE, r.left, r.top, r.right - r.left,
                                  r.bottom - r.top, parent, nullptr, nullptr, nullptr);
    // Set after creation, so input messages are not reported before the window is complete.
    if (window_) win::SetWindowLongPtr(window_, win::GWLP_USERDATA, reinterpret_cast<win::LONG_PTR>(&events_));
    return window_;
  }
  void Close() override {
    if (!window_) return;
    // Cleared before the window is destroyed, so that no message sent on the way out reaches the
    // events object.
    win::SetWindowLongPtr(window_, win::GWLP_USERDATA, 0);
    win::DestroyWindow(window_);
    window_ = nullptr;
  }
  void Move(const win::RECT& r) override {
    if (window_) win::MoveWindow(window_, r.left, r.top, r.right - r.left, r.bottom - r.top, true);
  }

  // Runs to the end before returning. A failure reports Failed and returns before anything is
  // changed, so the old page and address stay. An http or https address goes through as an empty
  // page.
  void Load(const std::string& url) override {
    const std::string scheme = SchemeOf(url);
    std::string html;
    if (url == "about:blank") {
    } else if (scheme == "file") {
      const std::string path = FilePathOf(url);
      if (path.empty() || !ReadPage(path, html)) {
        events_.Failed(url, win::INET_E_RESOURCE_NOT_FOUND);
        return;
      }
    } else if (scheme != "http" && scheme != "https") {
      events_.Failed(url, win::INET_E_UNKNOWN_PROTOCOL);
      return;
    }
    // Set before Show, which falls back on the address when the page has no title.
    location_ = url;
    Show(html);
    // The control's events follow this order, and the tests compare it: navigated, title, loaded.
    events_.Navigated(url);
    events_.TitleChanged(title_);
    events_.Loaded(url);
  }

  // Replaces the content only: the address stays and no event is sent.
  void ShowHtml(const std::string& html) override { Show(html); }

  std::string Location() const override { return location_; }
  std::string Html() const override { return html_; }

  // Paints the address and, 20 units lower, the title; the page's HTML is not rendered.
  void Draw(win::HDC dc, const win::RECT& bounds) override {
    win::HBRUSH white = win::CreateSolidBrush(win::RGB(255, 255, 255));
    win::FillRect(dc, &bounds, white);
    win::DeleteObject(white);
    win::SetBkMode(dc, win::TRANSPARENT);
    win::SetTextColor(dc, win::RGB(0, 0, 0));
    win::TextOut(dc, bounds.left + 4, bounds.top + 4, location_.c_str(), static_cast<int>(location_.size()));
    win::TextOut(dc, bounds.left + 4, bounds.top + 24, title_.c_str(), static_cast<int>(title_.size()));
  }

 private:
  // Shared by Load and ShowHtml. It works without a window too, so pages can be loaded before
  // Open.
  void Show(const std::string& html) {
    html_ = html;
    title_ = TitleOf(html);
    if (title_.empty()) title_ = location_;
    if (window_) win::InvalidateRect(window_, nullptr, true);
  }

  PageEvents& events_;
  win::HWND window_ = nullptr;
  std::string location_;
  std::string html_;
  std::string title_;
};

}  // namespace

// The backend keeps a reference to `events`, which must outlive it.
std::unique_ptr<PageBackend> MakeScriptedPages(PageEvents& events) { return std::make_unique<ScriptedPages>(events); }

}  // namespace browser
