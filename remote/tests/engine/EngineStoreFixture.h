#pragma once
// The store window's browser on the real page engine (WebKitGTK) under the test display:
// a store and another host on loopback, the window in a frame of its own, the browser's
// events recorded in order, and a person's clicks through XTest. Files the window hands
// over are recorded and vetoed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TavistoWindow.h"
#include "engine/PersonsAct.h"
#include "http/HttpServer.h"

#include <wx/frame.h>

namespace enginetest {

// A page of the body alone, without margins, so that points of the window are points of
// the page.
simhttp::Response Html(const std::string& body);
// An action document, as the store hands them over.
simhttp::Response Document();
// A click of the first button at a point of the screen, as the X server gets it from a
// person.
void ClickAt(const wxPoint& screen);

class EngineStoreFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The events so far, for a failure message.
  std::string Seen() const;
  bool Saw(const std::string& line) const;
  bool SawStarting(const std::string& prefix) const;
  // Lines are "BeforeNavigate2 URL", "NavigateComplete2 URL", "DocumentComplete URL",
  // "NavigateError URL" and "TitleChange TEXT".
  bool Await(const std::string& line);
  bool Requested(const simhttp::HttpServer& server, const std::string& path) const;
  bool AwaitRequest(const simhttp::HttpServer& server, const std::string& path);
  // The program opens the page; it is shown and laid out once it has loaded.
  void Open(const std::string& url);
  // Ends with one more page of the program's own: whatever the engine was doing before has
  // had its turn by then.
  void Settle();
  // A person's click at a point of the browser window.
  void Click(const wxPoint& point);
  // A person's click or keys, through the person's own connection to the display, which
  // stays open so that acts the X server delays still happen.
  void Do(const PersonsAct& act);
  // A store window of its own, in a frame of its own, showing its first page; SetUp opens
  // the first.
  void OpenWindow();
  // The "forvane" address of the store's document.
  std::string Forvane() const;

  simhttp::HttpServer store{"127.0.0.1"};
  simhttp::HttpServer other{"127.0.0.2"};
  wxFrame* frame = nullptr;
  pelremote::TavistoWindow* window = nullptr;
  std::vector<std::string> seen;
  // The addresses whose BeforeNavigate2 carried navHyperlink.
  std::vector<std::string> hyperlinks;
  // The files the window handed over.
  std::vector<std::string> files;

 private:
  struct _XDisplay* person_ = nullptr;
};

}  // namespace enginetest
