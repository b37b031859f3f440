#pragma once
// Whether a file is a VST plug-in at all, judged from its ELF dynamic symbol table without
// loading it (no code of the file runs): a shared object that defines "VSTPluginMain" or
// "main" is one; a file that is no shared object, or one without either entry, is not.
// The memory taken is bounded whatever sizes the file's headers claim.
#include <string>

enum class EntryCheck {
  HasEntry,         // a shared object defining a VST entry point
  NoEntry,          // a shared object defining neither entry point
  NotSharedObject,  // no 64-bit ELF shared object (text, another kind of file)
  Unknown,          // cannot be told (unreadable, 32-bit, no section table, no memory)
};

EntryCheck CheckVstEntryPoint(const std::string& path);
