#pragma once
// How the web-browser control shows pages. The control decides whether a navigation may
// happen (BeforeNavigate2); a backend shows what was allowed and reports what happened
// through PageEvents, on the GUI thread.
#include <memory>
#include <string>

#include "win/gdi.h"
#include "win/window.h"

namespace browser {

// A navigation the page itself started, in its own window or in one of its frames.
struct PageNavigation {
  std::string url;
  // A person's click or key on a link of the page shown in the view (not of a frame in
  // it) started it: the engine reports a link click with a person's gesture to the link
  // that person pressed, or reached with Tab, on a page the person has acted on. False
  // for scripts, forms, history, redirects, refreshes, frames, forwarded clicks and
  // whatever the backend cannot tell apart.
  bool byPerson = false;
  // The address of the page shown when the navigation began, the page it comes from,
  // whatever the view shows by the time the host is asked.
  std::string origin;
};

class PageEvents {
 public:
  // True when the host lets the navigation go on; the backend then lets it go on where it
  // started, without asking again. May block (the host's answer can be a modal download).
  virtual bool AllowNavigation(const PageNavigation& navigation) = 0;
  virtual void Navigated(const std::string& url) = 0;
  virtual void TitleChanged(const std::string& title) = 0;
  virtual void Loaded(const std::string& url) = 0;
  virtual void Failed(const std::string& url, long statusCode) = 0;
  // A message the page's window received from its host (mouse and keys).
  virtual void WindowMessage(win::UINT message, win::WPARAM wParam, win::LPARAM lParam) = 0;

 protected:
  ~PageEvents() = default;
};

class PageBackend {
 public:
  virtual ~PageBackend() = default;
  // The page's window, a child of `parent` at `position`; null when it cannot be made.
  virtual win::HWND Open(win::HWND parent, const win::RECT& position) = 0;
  virtual void Close() = 0;
  virtual void Move(const win::RECT& position) = 0;
  // Shows `url`, already allowed by the host.
  virtual void Load(const std::string& url) = 0;
  // Shows an HTML text held in memory in place of the current document.
  virtual void ShowHtml(const std::string& html) = 0;
  // The address and the HTML shown (the HTML only where the backend keeps it).
  virtual std::string Location() const = 0;
  virtual std::string Html() const = 0;
  // Paints the page into `dc` over `bounds`; a backend whose window paints itself does nothing.
  virtual void Draw(win::HDC dc, const win::RECT& bounds) = 0;
};

std::unique_ptr<PageBackend> MakeScriptedPages(PageEvents& events);
// Null when the page engine cannot be used in this process (no toolkit application).
std::unique_ptr<PageBackend> MakeEnginePages(PageEvents& events);

}  // namespace browser
