#pragma once
// Brings one record's wrapper up to date on construction: removes its two files from the
// host's plug-in folder and, when the record asks for wrapping, writes them anew from the
// template beside this program with the placeholders filled in. The shared-services
// library, which every wrapper loads from its own folder, is put beside the wrappers with
// them and goes when the last wrapper there goes.
#include <string>

#include "CVstPluginInfo.h"

class CVstWrapperPluginMaker {
 public:
  explicit CVstWrapperPluginMaker(const CVstPluginInfo& record);
  virtual ~CVstWrapperPluginMaker() = default;
  CVstWrapperPluginMaker(const CVstWrapperPluginMaker&) = delete;
  CVstWrapperPluginMaker& operator=(const CVstWrapperPluginMaker&) = delete;

  virtual void MakeWrapper(const CVstPluginInfo& record, const std::string& wrapperPath);
  // A missing file is no error; answers whether the companion is gone.
  virtual bool RemoveWrapper(const CVstPluginInfo& record, const std::string& wrapperPath);

  // The host plug-in folder under %CommonProgramFiles%, or %ProgramFiles% when the first
  // cannot be made or written; empty when neither can. Leaves no file there.
  static std::string WritablePluginFolder();
  // "<expansion of variable>/Velmar/DAE/Plug-Ins"; empty when the variable names nothing.
  static std::string PluginFolderOf(const char* variable);
  // The folder under %CommonProgramFiles%, named with nothing made: for the help text.
  static std::string NamedPluginFolder();
  // Whether that folder, made when missing, takes a new file (made and removed at once);
  // `why` says why not.
  static bool CanWritePluginFolder(const char* variable, std::string* folder = nullptr, std::string* why = nullptr);
  static std::string TemplatePath();
  // Names the missing template file and the folder it was looked for in.
  static std::string MissingTemplateMessage(const std::string& file);
  // Empty for a name that is not clean (CVstPluginInfo::CleanName): such a name would
  // not name a file in `folder`, and a maker for it touches nothing.
  static std::string WrapperPath(const std::string& folder, const std::string& originalName);
  // Whether both files of the record's wrapper are in the plug-in folder a maker would use.
  static bool HasWrapper(const CVstPluginInfo& record);
  static std::string SharedLibraryPath(const std::string& folder);
  // Copies the shared-services library from beside this program into `folder` when it is
  // missing there or differs; false after reporting a failure through AlertBox.
  static bool InstallSharedLibrary(const std::string& folder);
  // Removes the shared-services library from `folder` when no wrapper is left there.
  static void RemoveUnusedSharedLibrary(const std::string& folder);
};
