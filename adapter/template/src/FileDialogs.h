#pragma once
// Open and save dialogs for one kind of file (a description and an extension such as
// ".fxp"), owned by the window in front. Main thread only; they hold the thread until
// the user answers.
#include <functional>

#include "PathText.h"

// Told each folder the open dialog shows, as the user changes folder.
using FolderCallback = std::function<void(const char* folder)>;

// Titled "Load..."; true when a file was chosen, its path in `path`.
bool ShowOpenDialog(const char* description, const char* extension, PathText* path,
                    const FolderCallback& folderChanged = {});
// Titled "Save As...". A chosen name without the extension gets it appended; a file that
// exists already is overwritten only when the user agrees, else the dialog shows again.
bool ShowSaveDialog(const char* initialFolder, const char* description, const char* extension, PathText* path);

// Appends `extension` unless `name` ends in it already (without regard to case); false,
// with the name left alone, when the longer name would not fit.
bool AppendMissingExtension(const char* extension, PathText* name);
