#pragma once
// Test hooks of the drives and volumes (win/volume.h): make drives, put discs in, mark
// a disc as in use (as a unit reading from it does), and read what the volume control
// did. Drive state lives under $WIN_ROOT, so other processes of the test see it too.
#include <string>
#include <vector>

#include "win/api.h"
#include "win/types.h"

namespace PELORIN_PLATFORM_API win {
namespace testing {

// Makes (or remakes, emptied) drive `letter` of `type` without a disc; answers its root.
std::string AddDrive(char letter, UINT type);

// Puts a copy of the folder `contents` in drive `letter` as a disc labelled `label`
// (a disc already in is taken out first). FALSE when there is no such drive or folder.
BOOL InsertDisc(char letter, const std::string& contents, const std::string& label);

// Marks the disc in drive `letter` as in use or free.
void SetDiscInUse(char letter, bool inUse);

// The volume control steps done on drive `letter`, oldest first: "lock", "lock refused",
// "unlock", "dismount", "allow removal", "prevent removal", "eject", "eject refused".
std::vector<std::string> VolumeSteps(char letter);

// Makes GetLogicalDriveStrings fail (ERROR_NOT_READY) in this process until reset.
void FailLogicalDriveStrings(bool fail);

}  // namespace testing
}  // namespace win
