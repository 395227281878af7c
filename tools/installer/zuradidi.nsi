; Installer for the zuradidi browser plug-in (x64 and x86 builds side by side),
; for all users of the machine or for the current user only.
;
; Build: tools/build-installer.sh does all of it. By hand, after configuring
; and building both Windows presets:
;   makensis -NOCD -V2 -DSETTINGS=build/windows-x64/installer/zuradidi-settings.nsh \
;            -DDLL_X64=build/windows-x64/plugins/zuradidi.dll \
;            -DDLL_X86=build/windows-x86/plugins/zuradidi.dll \
;            -DOUTFILE=zuradidi-setup.exe tools/installer/zuradidi.nsi
; SETTINGS is the file CMake writes from the configure line (vendor, contact,
; home page, product domain, install folder, display name, uninstall key,
; signing command); any of its values may also be given as a -D of its own,
; which wins. The version is read from the DLLs. Builds for different domains
; differ in folder, plug-in id and uninstall key, so they install side by side.
; -NOCD makes relative paths count from the folder makensis runs in.
;
; Use: setup.exe [/S] [/AllUsers | /CurrentUser] [/D=folder]
; Silent installs are machine-wide unless /CurrentUser is given; the
; uninstaller (uninstall.exe [/S]) removes what its own install wrote.

Unicode true

!ifdef SETTINGS
  !include "${SETTINGS}"
!endif

!ifndef DLL_X64
  !error "Pass the x64 DLL: -DDLL_X64=path/to/zuradidi.dll"
!endif
!ifndef DLL_X86
  !error "Pass the x86 DLL: -DDLL_X86=path/to/zuradidi.dll"
!endif

; The version the DLLs carry is the one installed and registered.
!getdllversion "${DLL_X64}" DLL_X64_VERSION_
!getdllversion "${DLL_X86}" DLL_X86_VERSION_
!define DLL_VERSION "${DLL_X64_VERSION_1}.${DLL_X64_VERSION_2}.${DLL_X64_VERSION_3}.${DLL_X64_VERSION_4}"
!if "${DLL_VERSION}" != "${DLL_X86_VERSION_1}.${DLL_X86_VERSION_2}.${DLL_X86_VERSION_3}.${DLL_X86_VERSION_4}"
  !error "The DLLs differ in version: x64 ${DLL_VERSION}, x86 ${DLL_X86_VERSION_1}.${DLL_X86_VERSION_2}.${DLL_X86_VERSION_3}.${DLL_X86_VERSION_4}"
!endif
!ifdef VERSION
  !if "${VERSION}" != "${DLL_VERSION}"
    !error "The settings say version ${VERSION} but the DLLs carry ${DLL_VERSION}: build them from the same configuration"
  !endif
!endif
; PLUGIN_VERSION overrides what is registered, for trying an upgrade over an install.
!define /ifndef PLUGIN_VERSION "${DLL_VERSION}"
!define /ifndef FILE_VERSION "${PLUGIN_VERSION}"

!define /ifndef VENDOR "Tovask"
!define /ifndef COPYRIGHT "${VENDOR}"
!define /ifndef CONTACT "support@tovask.com"
!define /ifndef HOME_PAGE "https://www.tovask.com/"
!define /ifndef PRODUCT_DOMAIN "tovask.com"
!define /ifndef PRODUCT_NAME "Tovask Launcher Plugin"
!define /ifndef PLUGIN_NAME "TovaskLauncherPlugin"
!define /ifndef PLUGIN_ID "@${PRODUCT_DOMAIN}/${PLUGIN_NAME}"
; HKCU\Software is one key for 32- and 64-bit programs, so a per-user install
; registers its x86 DLL under an id of its own; a browser skips the DLL that
; is not of its own architecture.
!define /ifndef PLUGIN_ID_X86 "${PLUGIN_ID}-x86"
!define /ifndef DESCRIPTION "${CONTACT}"
!define /ifndef MIME_TYPE "application/x-vnd-tovask-launcher"
!define /ifndef MIME_SUFFIXES "launcher"
!define /ifndef MIME_DESCRIPTION "${CONTACT}"
!define /ifndef VENDOR_DIR "Tovask"
!define /ifndef PRODUCT_DIR "Launcher Plugin"
!define /ifndef OUTFILE "zuradidi-setup-${PLUGIN_VERSION}.exe"
!define /ifndef UNINST_NAME "${PLUGIN_NAME}"

; An empty id or name would make the uninstaller delete the parent key
; (all plug-ins, or every uninstall entry).
!if "${PLUGIN_ID}" == ""
  !error "PLUGIN_ID must not be empty"
!endif
!if "${PLUGIN_ID_X86}" == ""
  !error "PLUGIN_ID_X86 must not be empty"
!endif
!if "${UNINST_NAME}" == ""
  !error "UNINST_NAME must not be empty"
!endif
!if "${VENDOR_DIR}" == ""
  !error "VENDOR_DIR must not be empty"
!endif
!if "${PRODUCT_DIR}" == ""
  !error "PRODUCT_DIR must not be empty"
!endif

; The packager's signing command signs the installer and the uninstaller it carries.
!ifdef SIGN_COMMAND
  !finalize `${SIGN_COMMAND}` = 0
  !uninstfinalize `${SIGN_COMMAND}` = 0
!endif

!define DLL_NAME "zuradidi.dll"
!define PLUGINS_KEY "Software\MozillaPlugins"
!define UNINST_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${UNINST_NAME}"
!define UNINST_EXE "uninstall.exe"
; The per-user counterpart of Program Files.
!define USER_PROGRAMS "$LOCALAPPDATA\Programs"

!include LogicLib.nsh
!include FileFunc.nsh
!include x64.nsh

Name "${PRODUCT_NAME}"
OutFile "${OUTFILE}"
; Administrators are asked to elevate, others install for themselves.
RequestExecutionLevel highest
ShowInstDetails show
ShowUninstDetails show
; A DLL held open by a running browser must fail the install, not be skipped.
AllowSkipFiles off
; File times would make two builds of the same DLLs differ.
SetDateSave off

VIProductVersion "${FILE_VERSION}"
VIAddVersionKey "ProductName" "${PRODUCT_NAME}"
VIAddVersionKey "CompanyName" "${VENDOR}"
VIAddVersionKey "FileDescription" "${PRODUCT_NAME} Setup"
VIAddVersionKey "FileVersion" "${PLUGIN_VERSION}"
VIAddVersionKey "ProductVersion" "${PLUGIN_VERSION}"
VIAddVersionKey "LegalCopyright" "${COPYRIGHT}"

; "1": machine-wide (HKLM, Program Files); "0": this user (HKCU, LocalAppData).
Var AllUsers
; Where the x86 DLL goes: Program Files (x86) machine-wide, beside x64 per user.
Var X86Dir

; No directory page: the x86 copy always goes under Program Files (x86).
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

!macro IsAdmin RESULT
  UserInfo::GetAccountType
  Pop ${RESULT}
!macroend

; Sets folders and the registry root (SHCTX) for the mode in $AllUsers.
!macro UseMode
  ${If} $AllUsers == 1
    SetShellVarContext all
    StrCpy $X86Dir "$PROGRAMFILES32\${VENDOR_DIR}\${PRODUCT_DIR}\x86"
  ${Else}
    SetShellVarContext current
    StrCpy $X86Dir "$INSTDIR\x86"
  ${EndIf}
!macroend

Function .onInit
  ${GetParameters} $R0
  StrCpy $AllUsers ""
  ClearErrors
  ${GetOptions} $R0 "/AllUsers" $R1
  ${IfNot} ${Errors}
    StrCpy $AllUsers 1
  ${EndIf}
  ClearErrors
  ${GetOptions} $R0 "/CurrentUser" $R1
  ${IfNot} ${Errors}
    ${If} $AllUsers == 1
      MessageBox MB_ICONSTOP "/AllUsers and /CurrentUser exclude each other." /SD IDOK
      SetErrorLevel 2
      Quit
    ${EndIf}
    StrCpy $AllUsers 0
  ${EndIf}

  !insertmacro IsAdmin $R2
  ${If} $AllUsers == ""
    ${If} ${Silent}
      StrCpy $AllUsers 1
    ${ElseIf} $R2 == "Admin"
      MessageBox MB_YESNOCANCEL|MB_ICONQUESTION \
        "Install ${PRODUCT_NAME} for all users of this computer?$\n$\nYes: all users.$\nNo: only for you (no administrator rights needed)." \
        IDYES all IDNO mine
      Quit
      all:
        StrCpy $AllUsers 1
        Goto chosen
      mine:
        StrCpy $AllUsers 0
      chosen:
    ${Else}
      StrCpy $AllUsers 0
    ${EndIf}
  ${EndIf}
  ${If} $AllUsers == 1
  ${AndIf} $R2 != "Admin"
    MessageBox MB_ICONSTOP "Installing for all users needs administrator rights; /CurrentUser installs for you only." /SD IDOK
    SetErrorLevel 740
    Quit
  ${EndIf}

  ; /D= on the command line chooses the folder; otherwise the mode's default.
  ${If} $INSTDIR == ""
    ${If} $AllUsers == 1
      ; $PROGRAMFILES64 is plain Program Files on 32-bit Windows.
      StrCpy $INSTDIR "$PROGRAMFILES64\${VENDOR_DIR}\${PRODUCT_DIR}"
    ${Else}
      StrCpy $INSTDIR "${USER_PROGRAMS}\${VENDOR_DIR}\${PRODUCT_DIR}"
    ${EndIf}
  ${EndIf}
  !insertmacro UseMode
FunctionEnd

; Registers one DLL under ID in the registry view currently selected by SetRegView.
!macro WritePluginKey ID DLLPATH
  WriteRegStr SHCTX "${PLUGINS_KEY}\${ID}" "Path" "${DLLPATH}"
  WriteRegStr SHCTX "${PLUGINS_KEY}\${ID}" "Description" "${DESCRIPTION}"
  WriteRegStr SHCTX "${PLUGINS_KEY}\${ID}" "ProductName" "${PRODUCT_NAME}"
  WriteRegStr SHCTX "${PLUGINS_KEY}\${ID}" "Vendor" "${VENDOR}"
  WriteRegStr SHCTX "${PLUGINS_KEY}\${ID}" "Version" "${PLUGIN_VERSION}"
  WriteRegStr SHCTX "${PLUGINS_KEY}\${ID}\MimeTypes\${MIME_TYPE}" "Description" "${MIME_DESCRIPTION}"
  WriteRegStr SHCTX "${PLUGINS_KEY}\${ID}\MimeTypes\${MIME_TYPE}" "Suffixes" "${MIME_SUFFIXES}"
!macroend

; Removes the key only while it still names our DLL: a later install of
; the same plug-in elsewhere owns it then.
!macro RemovePluginKey ID DLLPATH
  ClearErrors
  ReadRegStr $0 SHCTX "${PLUGINS_KEY}\${ID}" "Path"
  ${IfNot} ${Errors}
    ${If} $0 == "${DLLPATH}"
      DeleteRegKey SHCTX "${PLUGINS_KEY}\${ID}"
      DetailPrint "Removed ${PLUGINS_KEY}\${ID}"
    ${Else}
      DetailPrint "Kept ${PLUGINS_KEY}\${ID}: it names $0"
    ${EndIf}
  ${EndIf}
!macroend

; The uninstall entry lives in the native view, beside the native files.
!macro NativeRegView
  ${If} ${RunningX64}
    SetRegView 64
  ${Else}
    SetRegView 32
  ${EndIf}
!macroend

Section "Plug-in" SecPlugin
  SectionIn RO

  ${If} ${RunningX64}
    SetOutPath "$INSTDIR\x64"
    File "/oname=${DLL_NAME}" "${DLL_X64}"
  ${EndIf}

  SetOutPath "$X86Dir"
  File "/oname=${DLL_NAME}" "${DLL_X86}"

  ${If} $AllUsers == 1
    ; Machine-wide: each view of HKLM names the DLL its browsers can load.
    ${If} ${RunningX64}
      SetRegView 64
      !insertmacro WritePluginKey "${PLUGIN_ID}" "$INSTDIR\x64\${DLL_NAME}"
    ${EndIf}
    SetRegView 32
    !insertmacro WritePluginKey "${PLUGIN_ID}" "$X86Dir\${DLL_NAME}"
  ${ElseIf} ${RunningX64}
    SetRegView 64
    !insertmacro WritePluginKey "${PLUGIN_ID}" "$INSTDIR\x64\${DLL_NAME}"
    !insertmacro WritePluginKey "${PLUGIN_ID_X86}" "$X86Dir\${DLL_NAME}"
  ${Else}
    !insertmacro WritePluginKey "${PLUGIN_ID}" "$X86Dir\${DLL_NAME}"
  ${EndIf}

  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\${UNINST_EXE}"

  !insertmacro NativeRegView
  SectionGetSize ${SecPlugin} $1
  WriteRegStr SHCTX "${UNINST_KEY}" "DisplayName" "${PRODUCT_NAME}"
  WriteRegStr SHCTX "${UNINST_KEY}" "DisplayVersion" "${PLUGIN_VERSION}"
  WriteRegStr SHCTX "${UNINST_KEY}" "Publisher" "${VENDOR}"
  WriteRegStr SHCTX "${UNINST_KEY}" "Contact" "${CONTACT}"
  WriteRegStr SHCTX "${UNINST_KEY}" "URLInfoAbout" "${HOME_PAGE}"
  WriteRegStr SHCTX "${UNINST_KEY}" "HelpLink" "${HOME_PAGE}"
  WriteRegStr SHCTX "${UNINST_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${UNINST_KEY}" "UninstallString" '"$INSTDIR\${UNINST_EXE}"'
  WriteRegStr SHCTX "${UNINST_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINST_EXE}" /S'
  WriteRegDWORD SHCTX "${UNINST_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINST_KEY}" "NoRepair" 1
  WriteRegDWORD SHCTX "${UNINST_KEY}" "EstimatedSize" $1
  SetRegView lastused
SectionEnd

; The uninstaller serves the install whose uninstall entry names its folder:
; the current user's if theirs does, else the machine-wide one.
Function un.onInit
  StrCpy $AllUsers 1
  !insertmacro NativeRegView
  ClearErrors
  ReadRegStr $R0 HKCU "${UNINST_KEY}" "InstallLocation"
  ${IfNot} ${Errors}
  ${AndIf} $R0 == $INSTDIR
    StrCpy $AllUsers 0
  ${EndIf}
  SetRegView lastused
  ${If} $AllUsers == 1
    !insertmacro IsAdmin $R2
    ${If} $R2 != "Admin"
      MessageBox MB_ICONSTOP "Removing an install for all users needs administrator rights." /SD IDOK
      SetErrorLevel 740
      Quit
    ${EndIf}
  ${EndIf}
  !insertmacro UseMode
FunctionEnd

Section "Uninstall"
  ; Keys first, so a browser never sees a key whose DLL is already gone.
  ${If} $AllUsers == 1
    ${If} ${RunningX64}
      SetRegView 64
      !insertmacro RemovePluginKey "${PLUGIN_ID}" "$INSTDIR\x64\${DLL_NAME}"
    ${EndIf}
    SetRegView 32
    !insertmacro RemovePluginKey "${PLUGIN_ID}" "$X86Dir\${DLL_NAME}"
  ${ElseIf} ${RunningX64}
    SetRegView 64
    !insertmacro RemovePluginKey "${PLUGIN_ID}" "$INSTDIR\x64\${DLL_NAME}"
    !insertmacro RemovePluginKey "${PLUGIN_ID_X86}" "$X86Dir\${DLL_NAME}"
  ${Else}
    !insertmacro RemovePluginKey "${PLUGIN_ID}" "$X86Dir\${DLL_NAME}"
  ${EndIf}

  ; Only our own files; folders go only when nothing else is left in them.
  Delete "$X86Dir\${DLL_NAME}"
  RMDir "$X86Dir"
  ${If} $AllUsers == 1
    RMDir "$PROGRAMFILES32\${VENDOR_DIR}\${PRODUCT_DIR}"
    RMDir "$PROGRAMFILES32\${VENDOR_DIR}"
  ${EndIf}

  ${If} ${RunningX64}
    Delete "$INSTDIR\x64\${DLL_NAME}"
    RMDir "$INSTDIR\x64"
  ${EndIf}
  Delete "$INSTDIR\${UNINST_EXE}"
  RMDir "$INSTDIR"
  ; The vendor folder is ours only when the default location was used.
  ${If} $INSTDIR == "$PROGRAMFILES64\${VENDOR_DIR}\${PRODUCT_DIR}"
    RMDir "$PROGRAMFILES64\${VENDOR_DIR}"
  ${ElseIf} $INSTDIR == "${USER_PROGRAMS}\${VENDOR_DIR}\${PRODUCT_DIR}"
    RMDir "${USER_PROGRAMS}\${VENDOR_DIR}"
  ${EndIf}

  !insertmacro NativeRegView
  DeleteRegKey SHCTX "${UNINST_KEY}"
  SetRegView lastused
SectionEnd
