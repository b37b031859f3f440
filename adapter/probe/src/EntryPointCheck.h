#pragma once
// Whether a file is a VST plug-in at all, judged from its ELF dynamic symbol table without
// loading it (no code of the file runs): a shared object that defines "VSTPluginMain" or
// "main" is one; a file that is no shared object, or one without either entry, is not.
#include <string>

enum class EntryCheck {
  HasEntry,         // a shared object defining a VST entry point
  NoEntry,          // a shared object defining neither entry point
  NotSharedObject,  // no 64-bit ELF shared object (text, another kind of file)
  Unknown,          // cannot be told from the file (unreadable, 32-bit, no section table)
};

EntryCheck CheckVstEntryPoint(const std::string& path);
