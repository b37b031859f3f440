#pragma once
// The program's catalogue of dialog and status texts. Each entry passes the
// translation function once, when the catalogue is first used at start-up, and stays
// as it is afterwards.
#include <wx/string.h>

namespace pelremote {

struct RemoteMessages {
  wxString versionFormat;
  wxString copyright;
  wxString forvane;
  wxString installerFilter;
  wxString wrongDisc;
  wxString insertDisc;
  wxString findInstallerFor;
  wxString findInstaller;
  wxString chooseCopyFolder;
  wxString forceQuit;
  wxString validateWindow;
  wxString alreadyUtilityMode;
  wxString selectPelorin;
  wxString cannotAccessComputer;
  wxString fixerDownloaded;
  wxString loadingForvane;
  wxString websiteUnreachable;
  wxString settingUp;
  wxString downloadingExtra;
  wxString copyingInstaller;
  wxString startingInstaller;
  wxString startingValidation;
  wxString installerStarted;
  wxString sharingDrive;
  wxString cannotOpenForWriting;
  wxString errorWriting;
  wxString unableToRunForvane;
  wxString cannotCommunicate;
  wxString outOfDate;
  wxString noPelorinSelected;
  wxString discInUse;
  wxString checkingDisc;
  wxString ejecting;
  wxString readyForNextDisc;
  wxString discReady;
  wxString noData;
  wxString appName;
  wxString notInstalled;
  wxString locateViewer;
  wxString viewerTitle;
  wxString adminRequired;
  wxString downloading;
  wxString replaceFile;
  wxString chooseSaveLocation;
  wxString filesizeUnknown;
  wxString progressFormat;
  wxString initializing;
  wxString copyRefused;
  wxString startDownloadedInstaller;
  // The page shown when the store, another site or a page of the program cannot be opened.
  wxString storeUnreachable;
  wxString siteUnreachable;
  wxString addressUnreachable;
  wxString checkConnection;
  wxString localPageMissing;
  wxString reinstallProgram;
  wxString tryAgain;
  // The page the store window shows while the store's address is the placeholder.
  wxString storeNotSet;
  wxString setStoreAddress;

  static const RemoteMessages& Get();
};

}  // namespace pelremote
