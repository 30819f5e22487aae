; Wayloom Companion's Windows installer: a per-user install, no administrator
; rights, into %LOCALAPPDATA%\Programs\Wayloom Companion, with a Start menu
; entry, an optional start with Windows and an entry in Windows' list of apps.
; Made by the "installer" target (cmake/windows_package.cmake), which defines
; VERSION, VERSION4, PROGRAM, OUTFILE, WEB_DOMAIN, ICON and SIDE_PICTURE.
;
; Silent use: setup.exe /S [/STARTWITHWINDOWS] [/D=FOLDER]; uninstall.exe /S.
; A running copy is never stopped: the player is asked to quit it (a silent
; install fails instead, with exit code 2).

Unicode true
Target amd64-unicode
ManifestDPIAware true
RequestExecutionLevel user
SetCompressor /SOLID lzma

!include MUI2.nsh
!include nsDialogs.nsh
!include LogicLib.nsh
!include FileFunc.nsh

!define PRODUCT "Wayloom Companion"
!define PUBLISHER "Wayloom"
!define PROGRAM_FILE "korvel-companion.exe"
!define UNINSTALLER "uninstall.exe"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\WayloomCompanion"
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"
!define RUN_VALUE "Wayloom Companion"
!define SETTINGS_FOLDER "Korvel Companion"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT}"
; An upgrade goes where the earlier install went.
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${PRODUCT} ${VERSION}"
ShowInstDetails nevershow
ShowUninstDetails nevershow

VIProductVersion "${VERSION4}"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "FileDescription" "${PRODUCT} setup"
VIAddVersionKey "CompanyName" "${PUBLISHER}"
VIAddVersionKey "LegalCopyright" "GNU General Public License, version 3 or later"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_WELCOMEFINISHPAGE_BITMAP "${SIDE_PICTURE}"
!define MUI_ABORTWARNING
!define MUI_ABORTWARNING_TEXT "Stop installing ${PRODUCT}? Nothing has been changed yet."

Var StartWithWindows  ; 1: start with Windows, else 0
Var StartCheckbox

!define MUI_DIRECTORYPAGE_TEXT_TOP "${PRODUCT} will be installed for you alone, in the folder below. It needs no administrator rights."
!define MUI_PAGE_CUSTOMFUNCTION_LEAVE DirectoryLeave
!insertmacro MUI_PAGE_DIRECTORY
Page custom StartupPage StartupPageLeave
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_TITLE "${PRODUCT} is installed"
!define MUI_FINISHPAGE_TEXT "You'll find it in the Start menu. It finds your game, installs the Wayloom addon and opens its dashboard."
!define MUI_FINISHPAGE_RUN "$INSTDIR\${PROGRAM_FILE}"
!define MUI_FINISHPAGE_RUN_TEXT "Start ${PRODUCT} now"
!insertmacro MUI_PAGE_FINISH

!define MUI_UNCONFIRMPAGE_TEXT_TOP "${PRODUCT} will be removed from this computer. Your settings and saved keys stay in $APPDATA\${SETTINGS_FOLDER}, and the Wayloom addon stays in your game, so installing again later picks up where you left off."
!define MUI_PAGE_CUSTOMFUNCTION_LEAVE un.ConfirmLeave
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "English"

; A running copy holds its program file open, so the file can't be opened
; for writing. Asks the player to quit it, as often as they like; pushes 1
; once the file is free (or absent), 0 when the player chose Cancel.
!macro DefineProgramFree un
Function ${un}ProgramFree
  ${DoWhile} ${FileExists} "$INSTDIR\${PROGRAM_FILE}"
    ClearErrors
    FileOpen $0 "$INSTDIR\${PROGRAM_FILE}" a
    ${IfNot} ${Errors}
      FileClose $0
      ${Break}
    ${EndIf}
    MessageBox MB_RETRYCANCEL|MB_ICONINFORMATION \
      "${PRODUCT} is running. Please quit it first: right-click its icon in the tray and choose Quit. Then choose Retry." \
      /SD IDCANCEL IDRETRY retry
    Push 0
    Return
    retry:
  ${Loop}
  Push 1
FunctionEnd
!macroend
!insertmacro DefineProgramFree ""
!insertmacro DefineProgramFree "un."

Function .onInit
  ; Keep what an earlier install chose; /STARTWITHWINDOWS turns it on.
  StrCpy $StartWithWindows 0
  ReadRegStr $0 HKCU "${RUN_KEY}" "${RUN_VALUE}"
  ${If} $0 != ""
    StrCpy $StartWithWindows 1
  ${EndIf}
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/STARTWITHWINDOWS" $1
  ${IfNot} ${Errors}
    StrCpy $StartWithWindows 1
  ${EndIf}
FunctionEnd

Function DirectoryLeave
  Call ProgramFree
  Pop $0
  ${If} $0 == 0
    Abort  ; stays on this page
  ${EndIf}
FunctionEnd

Function StartupPage
  !insertmacro MUI_HEADER_TEXT "Starting with Windows" "Choose whether ${PRODUCT} starts when you sign in."
  nsDialogs::Create 1018
  Pop $0
  ${NSD_CreateLabel} 0 0 100% 36u "${PRODUCT} can start by itself when you sign in to Windows. It then waits quietly in the tray, without opening the dashboard, so your advice is ready when you play."
  Pop $0
  ${NSD_CreateCheckbox} 0 44u 100% 12u "Start ${PRODUCT} when Windows starts"
  Pop $StartCheckbox
  ${If} $StartWithWindows == 1
    ${NSD_Check} $StartCheckbox
  ${EndIf}
  ${NSD_CreateLabel} 0 66u 100% 24u "You can change this later in Windows' Settings, under Apps, Startup."
  Pop $0
  nsDialogs::Show
FunctionEnd

Function StartupPageLeave
  ${NSD_GetState} $StartCheckbox $0
  ${If} $0 == ${BST_CHECKED}
    StrCpy $StartWithWindows 1
  ${Else}
    StrCpy $StartWithWindows 0
  ${EndIf}
FunctionEnd

Section
  ; A silent install has shown no page, so it looks here.
  Call ProgramFree
  Pop $0
  ${If} $0 == 0
    SetErrorLevel 2
    Abort "${PRODUCT} is running, so it was not changed."
  ${EndIf}

  SetOutPath "$INSTDIR"
  File "/oname=${PROGRAM_FILE}" "${PROGRAM}"
  WriteUninstaller "$INSTDIR\${UNINSTALLER}"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\${PROGRAM_FILE}" "" "$INSTDIR\${PROGRAM_FILE}" 0 \
    SW_SHOWNORMAL "" "Your levelling coach beside the Wayloom addon"

  ${If} $StartWithWindows == 1
    WriteRegStr HKCU "${RUN_KEY}" "${RUN_VALUE}" '"$INSTDIR\${PROGRAM_FILE}" -no-browser'
  ${Else}
    DeleteRegValue HKCU "${RUN_KEY}" "${RUN_VALUE}"
  ${EndIf}

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "URLInfoAbout" "https://${WEB_DOMAIN}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${PROGRAM_FILE},0"
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Function un.ConfirmLeave
  Call un.ProgramFree
  Pop $0
  ${If} $0 == 0
    Abort
  ${EndIf}
FunctionEnd

; Removes only what the installer and the program's updates put there; the
; folder itself goes only when nothing else is left in it.
Section "Uninstall"
  Call un.ProgramFree
  Pop $0
  ${If} $0 == 0
    SetErrorLevel 2
    Abort "${PRODUCT} is running, so it was not removed."
  ${EndIf}

  Delete "$INSTDIR\${PROGRAM_FILE}"
  Delete "$INSTDIR\${PROGRAM_FILE}.old"
  Delete "$INSTDIR\.korvel-update-*"
  Delete "$INSTDIR\${UNINSTALLER}"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  DeleteRegValue HKCU "${RUN_KEY}" "${RUN_VALUE}"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
