#pragma once
// Folder listings for the adapter's file choosers and preset lists. Paths longer than a
// path text holds are passed over, never cut into a path that names something else.
#include "PathText.h"

// Every entry of `folder` but "." and ".." as folder + "/" + name, files and folders as
// asked, descending into folders when `recursive`; appended to `list`.
void ListFolder(const char* folder, bool recursive, bool files, bool folders, PathList* list);
// The files of `folder` whose extension (after the last '.') is one of `extensions`
// (";"-separated, with or without "*." or ".", compared without regard to case), sorted,
// each cut to the part after the folder unless `fullPaths`; they replace `list`.
void ListFiles(const char* folder, const char* extensions, bool recursive, bool fullPaths, PathList* list);
// The 1-based position of the first entry equal to `text` without regard to case; 0
// when there is none.
int IndexInList(const char* text, const PathList& list);
