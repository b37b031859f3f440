/*
 * Fills one RemoteMessages with the program's English texts, each looked up in the current
 * translation. Get() builds it on the first call and returns the same constant object from then
 * on, so a translation must be loaded before that call or the texts stay in English. Entries
 * holding %s or %ld are format strings, whose users must pass arguments matching in number, type
 * and order.
 */
#include "RemoteMessages.h"

#include <wx/intl.h>

namespace pelremote {

namespace {

// The English text is itself the lookup key, and comes back unchanged when no translation is
// found. Rewording an entry therefore loses its translation until the catalogues carry the new
// wording.
wxString T(const char* text) { return wxGetTranslation(wxString::FromUTF8(text)); }

RemoteMessages Build() {
  RemoteMessages m;
  // Takes two strings: "3" and "1" give "Version 3.1".
  m.versionFormat = T("Version %s.%s");
  m.copyright = T("Copyright (c) Oramel Research. All rights reserved.");
  m.forvane = T("Forvane");
  // Pairs of label and pattern separated by bars: the user sees "Plugin Installers
  // (*.exe,*.zip,*.dll)" while "*.exe;*.zip;*.dll" does the matching. A translation may change the
  // labels but must keep the bars and patterns.
  m.installerFilter =
      T("Plugin Installers (*.exe,*.zip,*.dll)|*.exe;*.zip;*.dll|Plugin Files (*.dll)|*.dll|All (*.*)|*.*");
  // The drive comes first here and the disc's content second; insertDisc below takes them the
  // other way round, so the arguments cannot be shared between the two.
  m.wrongDisc =
      T("The wrong disc appears to be in the CD/DVD drive '%s'.\nPlease insert the disc containing '%s' and click OK.");
  m.insertDisc = T("Please insert the disc containing '%s'\nin the CD/DVD drive '%s' and click OK.");
  m.findInstallerFor = T("Find the installer file for %s");
  m.findInstaller = T("Find the installer application or plugin DLL file");
  m.chooseCopyFolder = T("Please choose the directory to copy '%s' into");
  // The compiler joins adjacent literals before T() sees them, so the whole paragraph is one
  // lookup key.
  m.forceQuit =
      T("Pelorin might still be using the CD/DVD drive for an installation.  Quitting now could disrupt the install "
        "process.  It is recommended that the user first stop the installation from the Pelorin Viewer.\n\nAre you "
        "sure you want to force the installation to quit?");
  m.validateWindow = T("A Remote Control window will now open so you can validate your plugins on Pelorin.");
  m.alreadyUtilityMode =
      T("Pelorin is already in utility mode. That must finish before you can\nbegin this installation.\n\nWould you "
        "like to open the Remote Control editor window to finish up?");
  m.selectPelorin = T("Please select a Pelorin from the list");
  m.cannotAccessComputer =
      T("Pelorin was unable to access this computer. Please check the Help Desk for further troubleshooting.");
  m.fixerDownloaded =
      T("The fixer file for this plugin '%s' has already been downloaded.\n\nWould you like to download it again?");
  m.loadingForvane = T("Loading Forvane. Please wait...");
  m.websiteUnreachable = T("The website could not be contacted.  Please check your network cables and try again.");
  m.settingUp = T("Setting up installation...");
  // Has no placeholder and ends in a space, ready for the source's name to be appended.
  m.downloadingExtra = T("Downloading extra installer information from ");
  m.copyingInstaller = T("Copying installer to Pelorin...");
  m.startingInstaller = T("Starting installer on Pelorin...");
  m.startingValidation = T("Starting validation on Pelorin...");
  m.installerStarted = T("Installer started");
  m.sharingDrive = T("Sharing CD/DVD drive with Pelorin...");
  m.cannotOpenForWriting = T("Could not open file for writing: '%s'");
  m.errorWriting = T("There was an error writing to the file: '%s'");
  m.unableToRunForvane = T("Unable to run Forvane on Pelorin.\n\nError: %s");
  // The unit's address first, then the error text.
  m.cannotCommunicate = T("Cannot communicate with Pelorin at '%s'.\n\nError: %s");
  m.outOfDate =
      T("The operation has failed because this version of PelorinRemote is out of date. (pelremote-action='%s')");
  m.noPelorinSelected =
      T("The editor window cannot be opened because no Pelorin has been selected. Please close this window, choose a "
        "Pelorin and try again.");
  m.discInUse = T("Disc in use...");
  m.checkingDisc = T("Checking disc...");
  m.ejecting = T("Ejecting...");
  m.readyForNextDisc = T("Ready for next disc");
  m.discReady = T("Disc ready; waiting for installer");
  m.noData = T("No data could be retrieved.  If this problem persists, please contact Oramel Research.");
  m.appName = T("Oramel Remote Control");
  m.notInstalled =
      T("Oramel Remote Control is not properly installed and cannot be found.\nWould you like to search for it?");
  m.locateViewer = T("Please locate Oramel Remote Control");
  m.viewerTitle = T("Pelorin Remote Viewer - %s");
  m.adminRequired =
      T("Administrator access is required to use Forvane.\n\nTo run as an administrator, right-click on the Oramel "
        "Remote Control icon and select Run as Administrator.");
  m.downloading = T("Downloading...");
  m.replaceFile = T("The file %s already exists.  Do you want to replace it?");
  m.chooseSaveLocation = T("Choose Save Location");
  m.filesizeUnknown = T("Filesize unknown");
  // Five arguments: "Downloading...", 12, " KB", 340, " KB" give "Downloading... 12 KB of 340 KB".
  // The numbers must be passed as long.
  m.progressFormat = T("%s %ld%s of %ld%s");
  m.initializing = T("Initializing...");
  m.copyRefused =
      T("The store asked to copy '%s' to Pelorin. Only files downloaded from the store or on the installation disc "
        "can be copied, so nothing was copied.");
  m.startDownloadedInstaller = T("Copy the downloaded installer '%s' to Pelorin and start it there?");
  m.storeUnreachable = T("Tavisto, the Oramel Research store, could not be opened.");
  m.siteUnreachable = T("The page at %s could not be opened.");
  m.addressUnreachable = T("The address %s could not be opened.");
  m.checkConnection = T("Please check this computer's connection to the internet and try again.");
  m.localPageMissing = T("The page %s could not be found on this computer.");
  m.reinstallProgram = T("Installing Oramel Remote Control again should restore it.");
  m.tryAgain = T("Try again");
  m.storeNotSet = T("The address of Tavisto, the Oramel Research store, is not set.");
  // "StoreHost" is the name RemoteSettings::StoreHost() reads, so it must stay as it is in
  // translations and change only together with that method.
  m.setStoreAddress =
      T("Set it as \"StoreHost\" (the store's host name, or name:port) under the key %s of this program's settings, "
        "then open Forvane again.");
  return m;
}

}  // namespace

const RemoteMessages& RemoteMessages::Get() {
  // A local static is initialized once even when several threads arrive together.
  static const RemoteMessages messages = Build();
  return messages;
}

}  // namespace pelremote
