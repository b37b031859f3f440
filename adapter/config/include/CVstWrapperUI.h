#pragma once
// The configuration program's one window: search paths, a message list that shows the
// progress of every operation, the plug-in table and five buttons. It owns the program's
// data (through its detection) and carries out every user action. Unattended runs build
// it without opening it and use only its detection.
//
// While an operation that runs a nested message loop is in progress (detection, examining
// one plug-in again, removing all wrappers), activations and table edits are ignored and a
// close request waits until the operation has returned, so that nothing the operation
// uses is changed or destroyed under it.
#include <cstdint>
#include <string>
#include <vector>

#include "CVstPluginInfo.h"
#include "CommandLine.h"
#include "ICtrlListener.h"
#include "PluginDetection.h"
#include "VApplicationFrame.h"

namespace VCtrl {
class CtrlButton;
class CtrlListBox;
class CtrlTableView;
}  // namespace VCtrl

class CVstWrapperTableHelper;

class CVstWrapperUI : public VCtrl::VApplicationFrame, public VCtrl::ICtrlListener, private DetectionListener {
 public:
  static constexpr std::int32_t kClientWidth = 888;
  static constexpr std::int32_t kClientHeight = 515;
  enum ControlId : std::int32_t {
    kDetectButton = 2000,
    kAddPathButton = 2001,
    kRemovePathButton = 2002,
    kToolsButton = 2003,
    kQuitButton = 2004,
  };
  enum ToolsItem : std::int32_t { kDetectNew = 1, kRedetectSelected = 2, kRemoveAll = 3 };

  // Records the install folder, loads the search paths and the sorted database.
  CVstWrapperUI(const VFoundation::SRect& rect, const char* title, RunOptions& options);
  ~CVstWrapperUI() override;

  void BuildContent() override;
  bool HandleMessage(win::UINT message, win::WPARAM wParam, win::LPARAM lParam) override;
  std::int32_t OnEvent(VCtrl::CtrlEvent* event) override;

  void AddSearchPath();
  void RemoveSearchPath();
  void SaveSearchPaths();
  void DetectAndWrap();
  void DetectPlugins(int wrapFlag);
  void RedetectSelected();
  void RemoveAllWrappers();
  void AddMessage(const std::string& line) override;
  void ListSearchPaths();
  void SetDoWrapping(std::int32_t row, std::int32_t value);
  void SetCanMono(std::int32_t row, std::int32_t value);
  void SetMidiFx(std::int32_t row, std::int32_t value);
  void SetForceValidation(std::int32_t row, std::int32_t value);
  void SetCategory(std::int32_t row, std::int32_t value);
  void SetFriendlyName(std::int32_t row, const std::string& text);
  void SetVendorName(std::int32_t row, const std::string& text);
  win::HWND GetWindowHandle() const { return GetMainWindow(); }
  void Quit();

  std::vector<CVstPluginInfo>& Database() { return m_detection.Database(); }
  std::vector<std::string>& SearchPaths() { return m_detection.SearchPaths(); }
  PluginDetection& Detection() { return m_detection; }
  bool IsBusy() const { return m_busy > 0; }

  VCtrl::CtrlTableView* GetTable() const { return m_table; }
  VCtrl::CtrlListBox* GetSearchPathList() const { return m_searchPathList; }
  VCtrl::CtrlListBox* GetMessageList() const { return m_messageList; }
  VCtrl::CtrlButton* GetButton(std::int32_t id) const;
  CVstWrapperTableHelper* GetTableHelper() const { return m_helper; }

  // A text a record may take as its display or vendor name: at least 2 characters. Any
  // character is fine: the names are patched into the wrapper and shown by the host, while
  // the wrapper's file name comes from the original name alone.
  static bool AcceptableName(const std::string& text);

 private:
  class BusyScope;

  void CandidateDone(bool interactive) override;
  void ShowToolsMenu();
  void RedrawTable();
  void PumpWaitingMessages();
  // Runs the record's maker and saves it, after a field changed.
  void RecordChanged(std::int32_t row);
  CVstPluginInfo* RecordAt(std::int32_t row);
  void CloseWhenIdle();

  PluginDetection m_detection;
  CVstWrapperTableHelper* m_helper;
  VCtrl::CtrlTableView* m_table = nullptr;
  VCtrl::CtrlListBox* m_searchPathList = nullptr;
  VCtrl::CtrlListBox* m_messageList = nullptr;
  VCtrl::CtrlButton* m_buttons[5] = {};
  int m_busy = 0;
  bool m_closeRequested = false;
};
