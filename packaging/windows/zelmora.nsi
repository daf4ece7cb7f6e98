; ZelmoraSetup.exe: installs the Windows saver machine-wide.
;
;   Zelmora.scr       the system folder (System32), where Windows lists screen savers
;   systems\*.zlm     the gallery, under Program Files\Zelmora
;   format.html       the guide for people who write systems (made from docs/format.md)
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
; Setup runs elevated, often as an administrator whose password a standard
; user typed, or as SYSTEM under a deployment tool. What belongs to the user
; is therefore done for the user who is logged on, not for the account that
; runs setup: their screen saver is read and written in their own hive,
; HKEY_USERS\<their SID> (see DesktopUserKey), and read back before anything
; is said of it; their Screen Saver Settings are opened by the desktop's
; shell, which runs as them (ShellExecAsDesktopUser). A screen-saver policy
; (Software\Policies\Microsoft\Windows\Control Panel\Desktop) overrides the
; user's value: setup then leaves it and says so.
;
; A running Zelmora.scr (the Settings page's preview, the saver itself) cannot
; be written or deleted, but it can be renamed: setup and the uninstaller move
; it aside under a name the Settings page does not list and delete it at once,
; or at the next restart when it still runs.
;
; Built by packaging/windows/make-packages, which passes:
;   ZELMORA_VERSION      x.y.z
;   ZELMORA_SCR          Zelmora.scr      ZELMORA_ZLM    zlm.exe
;   ZELMORA_GUIDE        the guide as a web page (format.html)
;   ZELMORA_ICON         the icon
;   ZELMORA_WIZARD_BMP   the welcome and finish pages' picture (164x314, a frame of the gallery)
;   ZELMORA_SIGN         optional: a command that signs the file named by its last
;                        argument; the uninstaller is signed with it before it is packed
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
; A file that cannot be written stops setup with Retry and Cancel (a silent
; setup cancels): never an installed version with an older file inside.
AllowSkipFiles off

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "x64.nsh"
!include "FileFunc.nsh"

!define PRODUCT "Zelmora"
!define PUBLISHER "Quillfen"
!define SETTINGS_KEY "Software\Quillfen\Zelmora\ScreenSaver"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Zelmora"
!define DESKTOP_KEY "Control Panel\Desktop"
!define DESKTOP_POLICY_KEY "Software\Policies\Microsoft\Windows\Control Panel\Desktop"
; The built-in saver the uninstaller leaves in Zelmora's place, so that a
; lock on resume keeps working: Windows' "Blank".
!define BUILTIN_SAVER "scrnsave.scr"
!define GALLERY_LIST "gallery-files.txt"
!define SAVER "Zelmora.scr"

Var UninstallNote
Var SaverNote  ; what became of the user's screen saver, for the finish page
Var OurSaverWasCurrent  ; uninstall: "1" when the logged-on user's saver was Zelmora's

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
!define MUI_WELCOMEFINISHPAGE_BITMAP "${ZELMORA_WIZARD_BMP}"
!define MUI_UNWELCOMEFINISHPAGE_BITMAP "${ZELMORA_WIZARD_BMP}"
; A saver moved aside waits for the restart without asking for one: the new
; saver is in place already.
!define MUI_FINISHPAGE_NOREBOOTSUPPORT

; A signed uninstaller: makensis writes it, the signing command signs it, and
; the signed file goes into setup.
!ifdef ZELMORA_SIGN
  !uninstfinalize '${ZELMORA_SIGN} "%1"' = 0
!endif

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
; The finish page says whether the user's screen saver was cleared.
!define MUI_FINISHPAGE_TEXT "$UninstallNote"
!insertmacro MUI_UNPAGE_FINISH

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

; WriteDefault NAME VALUE NUMBER: sets a machine-wide default only where no
; value the saver reads exists, and notes in the uninstall key that setup
; wrote it. A string (REG_SZ or REG_EXPAND_SZ) is such a value; so is a
; REG_DWORD when NUMBER is 1 (the saver reads DownloadFromWeb as a number
; too). ReadRegStr fails on a REG_DWORD and gives its number.
!macro WriteDefault NAME VALUE NUMBER
  ClearErrors
  ReadRegStr $0 HKLM "${SETTINGS_KEY}" "${NAME}"
  ${If} ${Errors}
    ${If} ${NUMBER} != 1
    ${OrIf} $0 == ""
      WriteRegStr HKLM "${SETTINGS_KEY}" "${NAME}" "${VALUE}"
      WriteRegStr HKLM "${UNINSTALL_KEY}" "Wrote${NAME}" "${VALUE}"
    ${EndIf}
  ${EndIf}
!macroend

; MoveAsideSaver: clears the way for $SYSDIR\Zelmora.scr, or removes it. A
; saver that runs cannot be deleted or written; it is renamed to
; Zelmora.scr.N.old (a name the Screen Saver Settings do not list, on the
; same volume, so the rename works while it runs), and that file is deleted
; at once or, while it still runs, at the next restart. Copies of earlier
; upgrades that are no longer running go too.
; Sets $R9 to "" when no Zelmora.scr is left, else to what went wrong; $R8
; to the name a running saver got ("" when none).
!macro MoveAsideSaverFunction UN
Function ${UN}MoveAsideSaver
  Push $0
  Push $1
  StrCpy $R9 ""
  StrCpy $R8 ""
  ; Earlier copies that waited for a restart and have ended since.
  FindFirst $0 $1 "$SYSDIR\${SAVER}.*.old"
  ${DoWhile} $1 != ""
    Delete "$SYSDIR\$1"
    FindNext $0 $1
  ${Loop}
  FindClose $0
  ClearErrors
  ${If} ${FileExists} "$SYSDIR\${SAVER}"
    Delete "$SYSDIR\${SAVER}"
    ${If} ${Errors}
      ; In use: a free name beside it.
      StrCpy $0 1
      ${DoWhile} ${FileExists} "$SYSDIR\${SAVER}.$0.old"
        IntOp $0 $0 + 1
      ${Loop}
      ClearErrors
      Rename "$SYSDIR\${SAVER}" "$SYSDIR\${SAVER}.$0.old"
      ${If} ${Errors}
        StrCpy $R9 "$SYSDIR\${SAVER} is in use and could not be moved aside."
      ${Else}
        StrCpy $R8 "$SYSDIR\${SAVER}.$0.old"
        DetailPrint "A running ${SAVER} was moved aside to $R8."
        ClearErrors
        Delete "$R8"
        ${If} ${Errors}
          ; MOVEFILE_DELAY_UNTIL_REBOOT with no new name: deleted at the next restart.
          System::Call 'kernel32::MoveFileExW(w R8, p 0, i 4) i .r1'
          ${If} $1 == 0
            DetailPrint "$R8 could not be marked for deletion at restart: delete it when the saver has ended."
          ${Else}
            DetailPrint "$R8 is deleted when Windows restarts."
          ${EndIf}
        ${Else}
          StrCpy $R8 ""
        ${EndIf}
      ${EndIf}
    ${EndIf}
  ${EndIf}
  Pop $1
  Pop $0
FunctionEnd
!macroend
!insertmacro MoveAsideSaverFunction ""
!insertmacro MoveAsideSaverFunction "un."

; DesktopUserKey: sets $R7 to the SID of the user who is logged on to this
; session (for SYSTEM in session 0, the console session's user), so that
; HKU "$R7\..." is that user's own hive; "" when there is none (then the
; account running setup is the only user there is, and HKCU serves).
!macro DesktopUserKeyFunction UN
Function ${UN}DesktopUserKey
  Push $0
  Push $1
  Push $2
  Push $3
  Push $4
  Push $5
  Push $6
  StrCpy $R7 ""
  System::Call 'kernel32::GetCurrentProcessId() i .r0'
  System::Call 'kernel32::ProcessIdToSessionId(i r0, *i .r1) i .r0'
  ${If} $0 == 0
  ${OrIf} $1 == 0
    System::Call 'kernel32::WTSGetActiveConsoleSessionId() i .r1'
  ${EndIf}
  ; WTSQuerySessionInformationW(WTS_CURRENT_SERVER_HANDLE, session, WTSUserName 5 / WTSDomainName 7)
  StrCpy $4 ""
  StrCpy $5 ""
  System::Call 'wtsapi32::WTSQuerySessionInformationW(p 0, i r1, i 5, *p .r2, *i .r3) i .r0'
  ${If} $0 != 0
    System::Call '*$2(&w256 .r4)'
    System::Call 'wtsapi32::WTSFreeMemory(p r2)'
  ${EndIf}
  System::Call 'wtsapi32::WTSQuerySessionInformationW(p 0, i r1, i 7, *p .r2, *i .r3) i .r0'
  ${If} $0 != 0
    System::Call '*$2(&w256 .r5)'
    System::Call 'wtsapi32::WTSFreeMemory(p r2)'
  ${EndIf}
  ${If} $4 == ""
    Goto done
  ${EndIf}
  ${If} $5 != ""
    StrCpy $4 "$5\$4"
  ${EndIf}
  ; LookupAccountNameW(local, name, SID buffer, its size, domain, its length, use)
  System::Alloc 256
  Pop $6
  System::Call 'advapi32::LookupAccountNameW(p 0, w r4, p r6, *i 256, w .r2, *i ${NSIS_MAX_STRLEN}, *i .r3) i .r0'
  ${If} $0 != 0
    System::Call 'advapi32::ConvertSidToStringSidW(p r6, *p .r2) i .r0'
    ${If} $0 != 0
      System::Call '*$2(&w256 .R7)'
      System::Call 'kernel32::LocalFree(p r2)'
    ${EndIf}
  ${EndIf}
  System::Free $6
  ; Only a hive that is loaded is that user's.
  ${If} $R7 != ""
    ClearErrors
    EnumRegKey $0 HKU "$R7" 0
    ${If} ${Errors}
      StrCpy $R7 ""
    ${EndIf}
  ${EndIf}
done:
  Pop $6
  Pop $5
  Pop $4
  Pop $3
  Pop $2
  Pop $1
  Pop $0
FunctionEnd
!macroend
!insertmacro DesktopUserKeyFunction ""
!insertmacro DesktopUserKeyFunction "un."

; ReadUserValue KEY NAME: $0 = the logged-on user's string value ($R7 from
; DesktopUserKey, HKCU when it is ""), errors set when it is missing.
!macro ReadUserValue KEY NAME
  ${If} $R7 != ""
    ReadRegStr $0 HKU "$R7\${KEY}" "${NAME}"
  ${Else}
    ReadRegStr $0 HKCU "${KEY}" "${NAME}"
  ${EndIf}
!macroend
!macro WriteUserValue KEY NAME VALUE
  ${If} $R7 != ""
    WriteRegStr HKU "$R7\${KEY}" "${NAME}" "${VALUE}"
  ${Else}
    WriteRegStr HKCU "${KEY}" "${NAME}" "${VALUE}"
  ${EndIf}
!macroend
!macro DeleteUserValue KEY NAME
  ${If} $R7 != ""
    DeleteRegValue HKU "$R7\${KEY}" "${NAME}"
  ${Else}
    DeleteRegValue HKCU "${KEY}" "${NAME}"
  ${EndIf}
!macroend

; ShellExecAsDesktopUser: runs $R0 with the parameters $R1 (shown when $R2 is
; 1, hidden when 0) as the user whose desktop this is, through the desktop
; shell's own ShellExecute (Shell.Application of the desktop window, reached
; from the shell's window list), which runs in the shell's process. Setup runs
; elevated, maybe as another account; the shell runs as the logged-on user.
; Sets $R3 to "" when the shell took the command, else to why not (no
; desktop shell, as under a deployment service).
Function ShellExecAsDesktopUser
  Push $0
  Push $1
  Push $2
  Push $3
  Push $4
  Push $5
  Push $6
  Push $7
  Push $8
  Push $9
  StrCpy $R3 "the desktop shell could not be reached"
  StrCpy $1 0   ; IShellWindows
  StrCpy $3 0   ; IDispatch of the desktop
  StrCpy $4 0   ; IServiceProvider, then IShellFolderViewDual
  StrCpy $5 0   ; IShellBrowser
  StrCpy $6 0   ; IShellView
  StrCpy $7 0   ; IDispatch of the view's background, then of the application
  StrCpy $8 0   ; IShellDispatch2
  ; A 32-bit setup would pass the VARIANTs below by value, which the System
  ; plug-in cannot: it reports the shell unreachable and its callers fall
  ; back to the account running setup.
  !if ${NSIS_PTR_SIZE} > 4
  ; CLSID_ShellWindows, CLSCTX_LOCAL_SERVER, IID_IShellWindows
  System::Call 'ole32::CoCreateInstance(g "{9BA05972-F6A8-11CF-A442-00A0C90A8F39}", p 0, i 4, g "{85CB6900-4D95-11CF-960C-0080C7F4EE85}", *p .r1) i .r0'
  ${If} $0 != 0
  ${OrIf} $1 == 0
    Goto done
  ${EndIf}
  ; FindWindowSW(location CSIDL_DESKTOP as VT_I4, root VT_EMPTY, SWC_DESKTOP, &hwnd,
  ; SWFO_NEEDDISPATCH, &dispatch); a VARIANT is 24 bytes, passed by address.
  System::Call '*(&i2 3, &i2 0, &i4 0, p 0, p 0) p .r2'
  System::Call '*(&i2 0, &i2 0, &i4 0, p 0, p 0) p .r9'
  System::Call '$1->15(p r2, p r9, i 8, *i .r0, i 1, *p .r3) i .r0'
  System::Free $2
  System::Free $9
  ${If} $0 != 0
  ${OrIf} $3 == 0
    Goto done
  ${EndIf}
  ; IServiceProvider -> SID_STopLevelBrowser as IShellBrowser
  System::Call '$3->0(g "{6D5140C1-7436-11CE-8034-00AA006009FA}", *p .r4) i .r0'
  ${If} $0 != 0
  ${OrIf} $4 == 0
    Goto done
  ${EndIf}
  System::Call '$4->3(g "{4C96BE40-915C-11CF-99D3-00AA004AE837}", g "{000214E2-0000-0000-C000-000000000046}", *p .r5) i .r0'
  System::Call '$4->2()'
  StrCpy $4 0
  ${If} $0 != 0
  ${OrIf} $5 == 0
    Goto done
  ${EndIf}
  ; QueryActiveShellView, then the view background's IDispatch (SVGIO_BACKGROUND)
  System::Call '$5->15(*p .r6) i .r0'
  ${If} $0 != 0
  ${OrIf} $6 == 0
    Goto done
  ${EndIf}
  System::Call '$6->15(i 0, g "{00020400-0000-0000-C000-000000000046}", *p .r7) i .r0'
  ${If} $0 != 0
  ${OrIf} $7 == 0
    Goto done
  ${EndIf}
  ; IShellFolderViewDual::get_Application, as IShellDispatch2
  System::Call '$7->0(g "{E7A1AF80-4D96-11CF-960C-0080C7F4EE85}", *p .r4) i .r0'
  System::Call '$7->2()'
  StrCpy $7 0
  ${If} $0 != 0
  ${OrIf} $4 == 0
    Goto done
  ${EndIf}
  System::Call '$4->7(*p .r7) i .r0'
  ${If} $0 != 0
  ${OrIf} $7 == 0
    Goto done
  ${EndIf}
  System::Call '$7->0(g "{A4C6892C-3BA9-11D2-9DEA-00C04FB16162}", *p .r8) i .r0'
  ${If} $0 != 0
  ${OrIf} $8 == 0
    Goto done
  ${EndIf}
  ; ShellExecute(file, parameters, folder, verb, show): BSTRs in VT_BSTR (8),
  ; the show command in VT_I4 (3).
  System::Call 'oleaut32::SysAllocString(w R0) p .r2'
  System::Call 'oleaut32::SysAllocString(w R1) p .r0'
  System::Call '*(&i2 8, &i2 0, &i4 0, p r0, p 0) p .r9'
  System::Call 'oleaut32::SysAllocString(w "$SYSDIR") p .r0'
  System::Call '*(&i2 8, &i2 0, &i4 0, p r0, p 0) p .r1'
  System::Call 'oleaut32::SysAllocString(w "open") p .r0'
  System::Call '*(&i2 8, &i2 0, &i4 0, p r0, p 0) p .r3'
  System::Call '*(&i2 3, &i2 0, &i4 0, p R2, p 0) p .r0'
  Push $0
  System::Call '$8->31(p r2, p r9, p r1, p r3, p r0) i .r0'
  ${If} $0 == 0
    StrCpy $R3 ""
  ${Else}
    IntFmt $0 "0x%08X" $0
    StrCpy $R3 "the desktop shell did not run it (error $0)"
  ${EndIf}
  ; Free the strings and the VARIANTs; the interfaces are released below.
  System::Call 'oleaut32::SysFreeString(p r2)'
  Pop $0
  System::Free $0
  StrCpy $2 $9
  Call FreeBstrVariant
  StrCpy $2 $1
  Call FreeBstrVariant
  StrCpy $2 $3
  Call FreeBstrVariant
  StrCpy $1 0
  StrCpy $3 0
  !endif
done:
  ${If} $8 != 0
    System::Call '$8->2()'
  ${EndIf}
  ${If} $7 != 0
    System::Call '$7->2()'
  ${EndIf}
  ${If} $4 != 0
    System::Call '$4->2()'
  ${EndIf}
  ${If} $6 != 0
    System::Call '$6->2()'
  ${EndIf}
  ${If} $5 != 0
    System::Call '$5->2()'
  ${EndIf}
  ${If} $3 != 0
    System::Call '$3->2()'
  ${EndIf}
  ${If} $1 != 0
    System::Call '$1->2()'
  ${EndIf}
  Pop $9
  Pop $8
  Pop $7
  Pop $6
  Pop $5
  Pop $4
  Pop $3
  Pop $2
  Pop $1
  Pop $0
FunctionEnd

; FreeBstrVariant: frees the VARIANT at $2 and the BSTR it holds.
Function FreeBstrVariant
  Push $0
  System::Call '*$2(&i2, &i2, &i4, p .r0)'
  System::Call 'oleaut32::SysFreeString(p r0)'
  System::Free $2
  Pop $0
FunctionEnd

Section "Zelmora" SecMain
  SectionIn RO
  !insertmacro SystemFolderOf64BitPrograms

  SetOutPath "$SYSDIR"
  saver_retry:
  Call MoveAsideSaver
  ${If} $R9 != ""
    DetailPrint "$R9"
    MessageBox MB_RETRYCANCEL|MB_ICONSTOP "$R9$\r$\n$\r$\nEnd the screen saver (close the Screen Saver Settings) and click Retry, or click Cancel to stop setup." /SD IDCANCEL IDRETRY saver_retry
    Abort "$R9"
  ${EndIf}
  File "/oname=${SAVER}" "${ZELMORA_SCR}"

  SetOutPath "$INSTDIR"
  File "/oname=zlm.exe" "${ZELMORA_ZLM}"
  File "/oname=format.html" "${ZELMORA_GUIDE}"
  ; The guide as earlier versions installed it, in Markdown.
  Delete "$INSTDIR\format.md"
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

  !insertmacro WriteDefault "Directory" "$INSTDIR\systems\" 0
  !insertmacro WriteDefault "DownloadFromWeb" "false" 1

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

;
; MakeCurrentSaver: makes Zelmora the screen saver of the user who is logged
; on (the one Windows starts after the idle time), as the Screen Saver
; Settings do: the value SCRNSAVE.EXE in that user's own hive, written
; through the registry functions (no reg.exe, which endpoint protection
; flags and DisableRegistryTools refuses) and read back. A policy that names
; a screen saver overrides the user's value: the value is then left alone.
; $SaverNote says what happened, and only what was read back.
Function MakeCurrentSaver
  Push $0
  Push $1
  Call DesktopUserKey
  StrCpy $1 "$SYSDIR\${SAVER}"
  ; A policy of the user's or of the machine.
  !insertmacro ReadUserValue "${DESKTOP_POLICY_KEY}" "SCRNSAVE.EXE"
  ${If} $0 == ""
    ReadRegStr $0 HKLM "${DESKTOP_POLICY_KEY}" "SCRNSAVE.EXE"
  ${EndIf}
  ${If} $0 != ""
    StrCpy $SaverNote "Zelmora was not made your screen saver: a policy of your organisation sets the screen saver to $0, which overrides your own choice."
  ${Else}
    ClearErrors
    !insertmacro WriteUserValue "${DESKTOP_KEY}" "SCRNSAVE.EXE" "$1"
    !insertmacro WriteUserValue "${DESKTOP_KEY}" "ScreenSaveActive" "1"
    ClearErrors
    !insertmacro ReadUserValue "${DESKTOP_KEY}" "SCRNSAVE.EXE"
    ${If} $0 == $1
      StrCpy $SaverNote "Zelmora is now your screen saver."
      ; Running programs hear that the desktop settings changed
      ; (SPI_SETSCREENSAVEACTIVE, SPIF_SENDCHANGE).
      System::Call 'user32::SystemParametersInfo(i 17, i 1, p 0, i 2)'
    ${Else}
      StrCpy $SaverNote "Zelmora could not be made your screen saver (the setting did not keep it). Choose it in the Screen Saver Settings."
    ${EndIf}
  ${EndIf}
  DetailPrint "$SaverNote"
  ; With its pages, setup says so at once; silent, the details say it.
  ${IfNot} ${Silent}
  ${AndIf} $SaverNote != "Zelmora is now your screen saver."
    MessageBox MB_OK|MB_ICONINFORMATION "$SaverNote"
  ${EndIf}
  Pop $1
  Pop $0
FunctionEnd

; The Screen Saver Settings, opened as the desktop's user (for whom they
; change the screen saver).
Function OpenSaverSettings
  StrCpy $R0 "$SYSDIR\control.exe"
  StrCpy $R1 "desk.cpl,,@screensaver"
  StrCpy $R2 1
  Call ShellExecAsDesktopUser
  ${If} $R3 != ""
    ExecShell "" "$SYSDIR\control.exe" "desk.cpl,,@screensaver"
  ${EndIf}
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

; NamesOurSaver: $OurSaverWasCurrent = "1" when SCRNSAVE.EXE of the logged-on user ($R7)
; names $SYSDIR\Zelmora.scr, in its long or its short (8.3) form; run while
; the file still exists, so that a short name can be made long.
Function un.NamesOurSaver
  Push $0
  Push $1
  Push $2
  Push $3
  StrCpy $OurSaverWasCurrent 0
  ClearErrors
  !insertmacro ReadUserValue "${DESKTOP_KEY}" "SCRNSAVE.EXE"
  ${If} ${Errors}
  ${OrIf} $0 == ""
    Goto done
  ${EndIf}
  System::Call 'kernel32::GetLongPathNameW(w r0, w .r1, i ${NSIS_MAX_STRLEN}) i .r2'
  ${If} $2 == 0
    StrCpy $1 $0
  ${EndIf}
  System::Call 'kernel32::GetLongPathNameW(w "$SYSDIR\${SAVER}", w .r3, i ${NSIS_MAX_STRLEN}) i .r2'
  ${If} $2 == 0
    StrCpy $3 "$SYSDIR\${SAVER}"
  ${EndIf}
  ; Names compare without regard to case, as Windows' do.
  ${If} $1 == $3
    StrCpy $OurSaverWasCurrent 1
  ${EndIf}
done:
  Pop $3
  Pop $2
  Pop $1
  Pop $0
FunctionEnd

; ReplaceCurrentSaver: when SCRNSAVE.EXE of the logged-on user named the
; Zelmora.scr removed here ($OurSaverWasCurrent from un.NamesOurSaver), it is pointed at the
; built-in Blank saver, which keeps the idle time and the lock on resume
; working (a name of a missing file stops the saver, and the lock with it,
; without a word). Any other saver is left alone. The finish page says what
; was done, as read back.
Function un.ReplaceCurrentSaver
  Push $0
  ${If} $OurSaverWasCurrent != 1
    Goto done
  ${EndIf}
  ${If} ${FileExists} "$SYSDIR\${BUILTIN_SAVER}"
    !insertmacro WriteUserValue "${DESKTOP_KEY}" "SCRNSAVE.EXE" "$SYSDIR\${BUILTIN_SAVER}"
    ClearErrors
    !insertmacro ReadUserValue "${DESKTOP_KEY}" "SCRNSAVE.EXE"
    ${If} $0 == "$SYSDIR\${BUILTIN_SAVER}"
      StrCpy $UninstallNote "$UninstallNote$\r$\n$\r$\nZelmora was your screen saver; Windows' Blank screen saver takes its place, so the screen still locks as you set it. Choose another in the Screen Saver Settings."
    ${Else}
      StrCpy $UninstallNote "$UninstallNote$\r$\n$\r$\nZelmora was your screen saver and could not be replaced: choose another in the Screen Saver Settings, or the screen will not lock on its own."
    ${EndIf}
  ${Else}
    ; No built-in saver to take its place: none at all, rather than a name
    ; of a missing file.
    !insertmacro DeleteUserValue "${DESKTOP_KEY}" "SCRNSAVE.EXE"
    StrCpy $UninstallNote "$UninstallNote$\r$\n$\r$\nZelmora was your screen saver, and Windows has no built-in one to take its place: choose another in the Screen Saver Settings, or the screen will not lock on its own."
  ${EndIf}
  DetailPrint "$UninstallNote"
  System::Call 'user32::SystemParametersInfo(i 17, i 1, p 0, i 2)'
done:
  ; A policy that still names Zelmora's saver overrides whatever the user has.
  !insertmacro ReadUserValue "${DESKTOP_POLICY_KEY}" "SCRNSAVE.EXE"
  ${If} $0 == ""
    ReadRegStr $0 HKLM "${DESKTOP_POLICY_KEY}" "SCRNSAVE.EXE"
  ${EndIf}
  ${GetFileName} $0 $0
  ${If} $0 == "${SAVER}"
    StrCpy $UninstallNote "$UninstallNote$\r$\n$\r$\nA policy of your organisation still sets Zelmora as the screen saver; it must be changed there."
  ${EndIf}
  Pop $0
FunctionEnd

; Removes exactly what setup installed. A user's settings (HKEY_CURRENT_USER),
; the archive cache in the application-data folder and any file a user put in
; the gallery folder stay where they are; so do folders that are not empty.
Section "Uninstall"
  !insertmacro SystemFolderOf64BitPrograms

  StrCpy $UninstallNote "Zelmora has been removed from your computer."
  ; Whether the logged-on user's saver is ours is judged while the file is
  ; still there (its short name, if stored so, can then be made long).
  Call un.DesktopUserKey
  Call un.NamesOurSaver
  Call un.MoveAsideSaver
  ${If} $R9 != ""
    ; Neither deleted nor renamed: listed until the restart that deletes it.
    System::Call 'kernel32::MoveFileExW(w "$SYSDIR\${SAVER}", p 0, i 4) i .r0'
    ${If} $0 == 0
      StrCpy $R9 "$R9 Delete it when the screen saver has ended."
    ${Else}
      StrCpy $R9 "$R9 It is deleted when Windows restarts."
    ${EndIf}
    DetailPrint "$R9"
    MessageBox MB_OK|MB_ICONEXCLAMATION "$R9" /SD IDOK
    StrCpy $UninstallNote "$UninstallNote$\r$\n$\r$\n$R9"
  ${ElseIf} $R8 != ""
    StrCpy $UninstallNote "$UninstallNote$\r$\n$\r$\nThe screen saver was running; its file is deleted when Windows restarts."
  ${EndIf}
  Call un.ReplaceCurrentSaver
  Delete "$INSTDIR\zlm.exe"
  Delete "$INSTDIR\format.html"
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
