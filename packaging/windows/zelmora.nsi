; ZelmoraSetup.exe: installs the Windows saver machine-wide.
;
;   Zelmora.scr       the system folder (System32), where Windows lists screen savers
;   systems\*.zlm     the gallery, under Program Files\Zelmora
;   format.md         the guide for people who write systems
;   zlm.exe           the tool for system files
;   Uninstall.exe     registered in Add/Remove Programs
;   gallery-files.txt the gallery's file names, for the uninstaller
;
; Machine-wide saver defaults go to HKLM\Software\Quillfen\Zelmora\ScreenSaver,
; each only where no string value exists: Directory (the gallery folder, with
; its final "\") and DownloadFromWeb ("false"). The saver reads a value from
; HKEY_CURRENT_USER first, so a user's own choice always wins.
;
; Switches: /S silent; /SETSAVER also makes Zelmora the current screen saver in
; a silent install (the finish page offers it otherwise); /D=DIR the folder.
;
; Built by packaging/windows/make-packages, which passes:
;   ZELMORA_VERSION      x.y.z
;   ZELMORA_SCR          Zelmora.scr      ZELMORA_ZLM    zlm.exe
;   ZELMORA_GUIDE        docs/format.md   ZELMORA_ICON   the icon
;   ZELMORA_GALLERY_NSH  File and Delete lines for the gallery (gallery.nsh)
;   ZELMORA_OUTPUT       the installer to write

; A 64-bit installer, as the saver is a 64-bit program: it starts wherever the
; saver can run, and the system folder and registry it sees are the 64-bit
; ones. -DZELMORA_TARGET=x86-unicode makes a 32-bit installer, which reaches
; them through the x64 handling below.
!ifndef ZELMORA_TARGET
  !define ZELMORA_TARGET amd64-unicode
!endif
Target ${ZELMORA_TARGET}
Unicode true
SetCompressor /SOLID lzma
RequestExecutionLevel admin
ManifestDPIAware true

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "x64.nsh"
!include "FileFunc.nsh"

!define PRODUCT "Zelmora"
!define PUBLISHER "Quillfen"
!define SETTINGS_KEY "Software\Quillfen\Zelmora\ScreenSaver"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Zelmora"
!define DESKTOP_KEY "Control Panel\Desktop"
!define GALLERY_LIST "gallery-files.txt"

Name "${PRODUCT}"
OutFile "${ZELMORA_OUTPUT}"
InstallDir "$PROGRAMFILES64\Zelmora"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${PRODUCT} ${ZELMORA_VERSION}"

VIProductVersion "${ZELMORA_VERSION}.0"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "CompanyName" "${PUBLISHER}"
VIAddVersionKey "FileDescription" "Zelmora, a 3-D gravity screen saver: setup"
VIAddVersionKey "FileVersion" "${ZELMORA_VERSION}"
VIAddVersionKey "ProductVersion" "${ZELMORA_VERSION}"
VIAddVersionKey "LegalCopyright" "${PUBLISHER}"

!define MUI_ICON "${ZELMORA_ICON}"
!define MUI_UNICON "${ZELMORA_ICON}"
!define MUI_ABORTWARNING

!define MUI_WELCOMEPAGE_TEXT "Setup will install Zelmora, a 3-D gravity screen saver, with a gallery of systems and zlm, the tool for writing your own.$\r$\n$\r$\nThe saver goes into the Windows system folder, where the Screen Saver Settings list it; the gallery, the format guide and zlm go into the folder you choose next.$\r$\n$\r$\nClick Next to continue."
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
; The finish page's first check box (checked) makes Zelmora the current
; screen saver; the second opens the Screen Saver Settings.
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "Make Zelmora my screen saver"
!define MUI_FINISHPAGE_RUN_FUNCTION MakeCurrentSaver
!define MUI_FINISHPAGE_SHOWREADME ""
!define MUI_FINISHPAGE_SHOWREADME_NOTCHECKED
!define MUI_FINISHPAGE_SHOWREADME_TEXT "Open the Screen Saver Settings"
!define MUI_FINISHPAGE_SHOWREADME_FUNCTION OpenSaverSettings
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "English"

; The system folder of 64-bit programs, whatever the installer's own bitness.
!macro SystemFolderOf64BitPrograms
  !if ${NSIS_PTR_SIZE} <= 4
    ${DisableX64FSRedirection}
  !endif
  SetRegView 64
!macroend

Function .onInit
  ${IfNot} ${RunningX64}
    MessageBox MB_OK|MB_ICONSTOP "Zelmora needs a 64-bit edition of Windows." /SD IDOK
    Abort
  ${EndIf}
  !insertmacro SystemFolderOf64BitPrograms
  ; InstallDirRegKey read the 32-bit view before the view was set.
  ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $0 != ""
    StrCpy $INSTDIR $0
  ${EndIf}
FunctionEnd

; WriteDefault NAME VALUE: sets a machine-wide default only where no string
; value exists (a value of another type counts as missing, as for the saver),
; and notes in the uninstall key that setup wrote it.
!macro WriteDefault NAME VALUE
  ClearErrors
  ReadRegStr $0 HKLM "${SETTINGS_KEY}" "${NAME}"
  ${If} ${Errors}
    WriteRegStr HKLM "${SETTINGS_KEY}" "${NAME}" "${VALUE}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Wrote${NAME}" "${VALUE}"
  ${EndIf}
!macroend

Section "Zelmora" SecMain
  SectionIn RO
  !insertmacro SystemFolderOf64BitPrograms

  SetOutPath "$SYSDIR"
  File "/oname=Zelmora.scr" "${ZELMORA_SCR}"

  SetOutPath "$INSTDIR"
  File "/oname=zlm.exe" "${ZELMORA_ZLM}"
  File "/oname=format.md" "${ZELMORA_GUIDE}"
  SetOutPath "$INSTDIR\systems"
  !insertmacro InstallGallery
  SetOutPath "$INSTDIR"
  ; The names of the gallery's files, added to those of earlier installs, so
  ; that the uninstaller also removes a system an older version installed.
  FileOpen $9 "$INSTDIR\${GALLERY_LIST}" a
  FileSeek $9 0 END
  !insertmacro RecordGallery $9
  FileClose $9

  WriteUninstaller "$INSTDIR\Uninstall.exe"
  ; A reinstall keeps the notes of what an earlier setup wrote.
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${ZELMORA_VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$SYSDIR\Zelmora.scr,0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  ${GetSize} "$SYSDIR" "/M=Zelmora.scr /S=0K /G=0" $3 $1 $2
  IntOp $0 $0 + $3
  IntFmt $0 "0x%08X" $0
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0

  !insertmacro WriteDefault "Directory" "$INSTDIR\systems\"
  !insertmacro WriteDefault "DownloadFromWeb" "false"

  ; A silent install makes Zelmora the current saver only when asked to.
  ${If} ${Silent}
    ${GetParameters} $0
    ClearErrors
    ${GetOptions} $0 "/SETSAVER" $1
    ${IfNot} ${Errors}
      Call MakeCurrentSaver
    ${EndIf}
  ${EndIf}
SectionEnd

; The current user's screen saver: the one Windows starts after the idle time.
Function MakeCurrentSaver
  WriteRegStr HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE" "$SYSDIR\Zelmora.scr"
  WriteRegStr HKCU "${DESKTOP_KEY}" "ScreenSaveActive" "1"
  ; Tell running programs that the desktop settings changed (SPI_SETSCREENSAVEACTIVE, SPIF_SENDCHANGE).
  System::Call 'user32::SystemParametersInfo(i 17, i 1, p 0, i 2)'
FunctionEnd

Function OpenSaverSettings
  ExecShell "" "$SYSDIR\control.exe" "desk.cpl,,@screensaver"
FunctionEnd

Function un.onInit
  ${IfNot} ${RunningX64}
    Abort
  ${EndIf}
  !insertmacro SystemFolderOf64BitPrograms
FunctionEnd

; RemoveDefault NAME: removes a machine-wide default that setup wrote, when it
; still holds what setup wrote; an administrator's own value stays.
!macro RemoveDefault NAME
  ClearErrors
  ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "Wrote${NAME}"
  ${IfNot} ${Errors}
    ClearErrors
    ReadRegStr $1 HKLM "${SETTINGS_KEY}" "${NAME}"
    ${If} $1 == $0
      DeleteRegValue HKLM "${SETTINGS_KEY}" "${NAME}"
    ${EndIf}
  ${EndIf}
!macroend

; $0: a line of the gallery list, without its line end. $1: "1" when it is a
; plain file name ending in .zlm (no folder, no drive), else "0".
Function un.GalleryName
  StrCpy $1 0
  ${DoWhile} $0 != ""
    StrCpy $2 $0 1 -1
    ${If} $2 == "$\r"
    ${OrIf} $2 == "$\n"
      StrCpy $0 $0 -1
    ${Else}
      ${Break}
    ${EndIf}
  ${Loop}
  StrLen $3 $0
  ${If} $3 < 5
    Return
  ${EndIf}
  StrCpy $2 $0 "" -4
  ${If} $2 != ".zlm"
    Return
  ${EndIf}
  StrCpy $2 $0 1
  ${If} $2 == "."
    Return
  ${EndIf}
  StrCpy $4 0
  ${DoWhile} $4 < $3
    StrCpy $2 $0 1 $4
    ${If} $2 == "\"
    ${OrIf} $2 == "/"
    ${OrIf} $2 == ":"
      Return
    ${EndIf}
    IntOp $4 $4 + 1
  ${Loop}
  StrCpy $1 1
FunctionEnd

; Removes exactly what setup installed. A user's settings (HKEY_CURRENT_USER),
; the archive cache in the application-data folder and any file a user put in
; the gallery folder stay where they are; so do folders that are not empty.
Section "Uninstall"
  !insertmacro SystemFolderOf64BitPrograms

  Delete "$SYSDIR\Zelmora.scr"
  Delete "$INSTDIR\zlm.exe"
  Delete "$INSTDIR\format.md"
  !insertmacro UninstallGallery
  ClearErrors
  FileOpen $9 "$INSTDIR\${GALLERY_LIST}" r
  ${IfNot} ${Errors}
    ${Do}
      ClearErrors
      FileRead $9 $0
      ${If} ${Errors}
        ${Break}
      ${EndIf}
      Call un.GalleryName
      ${If} $1 == 1
        Delete "$INSTDIR\systems\$0"
      ${EndIf}
    ${Loop}
    FileClose $9
  ${EndIf}
  Delete "$INSTDIR\${GALLERY_LIST}"
  RMDir "$INSTDIR\systems"

  !insertmacro RemoveDefault "Directory"
  !insertmacro RemoveDefault "DownloadFromWeb"
  DeleteRegKey /ifempty HKLM "${SETTINGS_KEY}"
  DeleteRegKey /ifempty HKLM "Software\Quillfen\Zelmora"
  DeleteRegKey /ifempty HKLM "Software\Quillfen"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"

  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR"
SectionEnd
