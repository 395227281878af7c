; Installer for the zuradidi browser plug-in (x64 and x86 builds side by side),
; for all users of the machine or for the current user only.
;
; Build: tools/build-installer.sh does all of it. By hand, after configuring
; and building both Windows presets:
;   makensis -NOCD -V2 -DSETTINGS=build/windows-x64/installer/zuradidi-settings.nsh \
;            -DDLL_X64=build/windows-x64/plugins/zuradidi.dll \
;            -DDLL_X86=build/windows-x86/plugins/zuradidi.dll \
;            -DHOST_X64=build/windows-x64/host -DHOST_X86=build/windows-x86/host \
;            -DOUTFILE=zuradidi-setup.exe tools/installer/zuradidi.nsi
; HOST_X64 and HOST_X86 are the build folders of the native host: the program
; and its two manifests.
; SETTINGS is the file CMake writes from the configure line (vendor, contact,
; home page, product domain, install folder, display name, uninstall key,
; signing command); any of its values may also be given as a -D of its own,
; which wins. The version is read from the DLLs. Builds for different domains
; differ in folder, plug-in id and uninstall key, so they install side by side.
; -NOCD makes relative paths count from the folder makensis runs in.
;
; Use: setup.exe [/S] [/AllUsers | /CurrentUser] [/D=folder]
; Silent installs are machine-wide unless /CurrentUser is given; the
; uninstaller (uninstall.exe [/S]) removes what its own install wrote and
; still owns. A release build's settings name its store listings
; (CHROME_EXTENSION_ID, EDGE_EXTENSION_ID, FIREFOX_ADDON_URL): the browsers'
; own keys then offer the extension, and the finish page the Firefox add-on.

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
!ifndef HOST_X64
  !error "Pass the x64 native host's build folder: -DHOST_X64=path/to/build/windows-x64/host"
!endif
!ifndef HOST_X86
  !error "Pass the x86 native host's build folder: -DHOST_X86=path/to/build/windows-x86/host"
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
!define /ifndef NATIVE_HOST_NAME "com.tovask.launcher"
!define /ifndef LAUNCHER_CLSID "{6F3B2A41-9C7E-4D15-A2B8-3E5F7C91D0A4}"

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
!if "${NATIVE_HOST_NAME}" == ""
  !error "NATIVE_HOST_NAME must not be empty"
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
!define HOST_EXE "tovask-launcher-host.exe"
!define CHROMIUM_MANIFEST "${NATIVE_HOST_NAME}.chromium.json"
!define FIREFOX_MANIFEST "${NATIVE_HOST_NAME}.firefox.json"
!define PLUGINS_KEY "Software\MozillaPlugins"
!define UNINST_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${UNINST_NAME}"
!define UNINST_EXE "uninstall.exe"
; Beside the uninstaller: the mode and folders of the install it belongs to.
!define RECORD "install.ini"
; The per-user counterpart of Program Files.
!define USER_PROGRAMS "$LOCALAPPDATA\Programs"

!include LogicLib.nsh
!include FileFunc.nsh
!include x64.nsh
!include MUI2.nsh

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
; The native hosts' folders, beside the DLLs' (each with its two manifests).
Var HostDir64
Var HostDir86
; The host the browsers are told about: the native one. It hands the
; conversation to the other when the launcher is registered only for that bitness.
Var HostDir
; Where the uninstall entry put this product in this mode before this install.
Var PrevDir
; Uninstall: "1" when the uninstall entry names another folder, so a newer
; install of the same product owns what lies outside this folder.
Var Superseded

; No directory page: the x86 copy always goes under Program Files (x86).
!insertmacro MUI_PAGE_INSTFILES
!ifdef FIREFOX_ADDON_URL
  !define MUI_FINISHPAGE_TEXT "${PRODUCT_NAME} is installed. Chrome and Edge offer its extension at their next start.$\r$\n$\r$\nFirefox users add it from Mozilla's add-on site."
  !define MUI_FINISHPAGE_LINK "Get the Firefox add-on"
  !define MUI_FINISHPAGE_LINK_LOCATION "${FIREFOX_ADDON_URL}"
!endif
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

!macro IsAdmin RESULT
  UserInfo::GetAccountType
  Pop ${RESULT}
!macroend

; Sets folders and the registry root (SHCTX) for the mode in $AllUsers.
!macro UseMode
  ${If} $AllUsers == 1
    SetShellVarContext all
    StrCpy $X86Dir "$PROGRAMFILES32\${VENDOR_DIR}\${PRODUCT_DIR}\x86"
    StrCpy $HostDir86 "$PROGRAMFILES32\${VENDOR_DIR}\${PRODUCT_DIR}\host-x86"
  ${Else}
    SetShellVarContext current
    StrCpy $X86Dir "$INSTDIR\x86"
    StrCpy $HostDir86 "$INSTDIR\host-x86"
  ${EndIf}
  StrCpy $HostDir64 "$INSTDIR\host-x64"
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

; Native messaging: each browser's key names the manifest of the host to
; start. A key that names an existing manifest of another install (not this
; one, nor this product's previous install in this mode) stays that install's.
!macro WriteHostKey KEY MANIFEST
  ClearErrors
  ReadRegStr $0 SHCTX "${KEY}\${NATIVE_HOST_NAME}" ""
  ${If} $0 == ""
  ${OrIf} $0 == "$HostDir64\${MANIFEST}"
  ${OrIf} $0 == "$HostDir86\${MANIFEST}"
  ${OrIf} $0 == "$PrevDir\host-x64\${MANIFEST}"
  ${OrIf} $0 == "$PrevDir\host-x86\${MANIFEST}"
  ${OrIfNot} ${FileExists} "$0"
    WriteRegStr SHCTX "${KEY}\${NATIVE_HOST_NAME}" "" "$HostDir\${MANIFEST}"
  ${Else}
    DetailPrint "Kept ${KEY}\${NATIVE_HOST_NAME}: it names $0, the manifest of another install"
  ${EndIf}
!macroend

!macro WriteHostKeys
  !insertmacro WriteHostKey "Software\Google\Chrome\NativeMessagingHosts" "${CHROMIUM_MANIFEST}"
  !insertmacro WriteHostKey "Software\Microsoft\Edge\NativeMessagingHosts" "${CHROMIUM_MANIFEST}"
  !insertmacro WriteHostKey "Software\Chromium\NativeMessagingHosts" "${CHROMIUM_MANIFEST}"
  !insertmacro WriteHostKey "Software\Mozilla\NativeMessagingHosts" "${FIREFOX_MANIFEST}"
!macroend

; Removes a browser's key only while it names one of our manifests (the x86
; host's only while that folder is still ours).
!macro RemoveHostKey KEY MANIFEST
  ClearErrors
  ReadRegStr $0 SHCTX "${KEY}\${NATIVE_HOST_NAME}" ""
  ${IfNot} ${Errors}
    StrCpy $1 0
    ${If} $0 == "$HostDir64\${MANIFEST}"
      StrCpy $1 1
    ${ElseIf} $0 == "$HostDir86\${MANIFEST}"
      Call un.OwnsSharedFolders
      Pop $1
    ${EndIf}
    ${If} $1 == 1
      DeleteRegKey SHCTX "${KEY}\${NATIVE_HOST_NAME}"
      DetailPrint "Removed ${KEY}\${NATIVE_HOST_NAME}"
    ${Else}
      DetailPrint "Kept ${KEY}\${NATIVE_HOST_NAME}: it names $0"
    ${EndIf}
  ${EndIf}
!macroend

!macro RemoveHostKeys
  !insertmacro RemoveHostKey "Software\Google\Chrome\NativeMessagingHosts" "${CHROMIUM_MANIFEST}"
  !insertmacro RemoveHostKey "Software\Microsoft\Edge\NativeMessagingHosts" "${CHROMIUM_MANIFEST}"
  !insertmacro RemoveHostKey "Software\Chromium\NativeMessagingHosts" "${CHROMIUM_MANIFEST}"
  !insertmacro RemoveHostKey "Software\Mozilla\NativeMessagingHosts" "${FIREFOX_MANIFEST}"
!macroend

; The browsers start the native host; it reaches a launcher registered only
; for the other bitness through the other host, so the choice no longer
; depends on what is registered at install time.
Function ChooseHost
  ${If} ${RunningX64}
    StrCpy $HostDir $HostDir64
  ${Else}
    StrCpy $HostDir $HostDir86
  ${EndIf}
  DetailPrint "Browsers start the native host in $HostDir"
FunctionEnd

; Store listings: the browsers' own external-extension keys offer the
; extension to the user. HKLM's are read from the 32-bit view; HKCU has one.
!ifdef CHROME_EXTENSION_ID
  !define /ifndef CHROME_UPDATE_URL "https://clients2.google.com/service/update2/crx"
  !define /ifndef EDGE_EXTENSION_ID "${CHROME_EXTENSION_ID}"
  !define /ifndef EDGE_UPDATE_URL "${CHROME_UPDATE_URL}"
  !define CHROME_EXTENSION_KEY "Software\Google\Chrome\Extensions\${CHROME_EXTENSION_ID}"
  !define EDGE_EXTENSION_KEY "Software\Microsoft\Edge\Extensions\${EDGE_EXTENSION_ID}"

  ; Another update_url there is an administrator's choice: it stays.
  !macro WriteStoreKey KEY URL
    ClearErrors
    ReadRegStr $0 SHCTX "${KEY}" "update_url"
    ${If} ${Errors}
    ${OrIf} $0 == "${URL}"
      WriteRegStr SHCTX "${KEY}" "update_url" "${URL}"
    ${Else}
      DetailPrint "Kept ${KEY}: its update_url is $0"
    ${EndIf}
  !macroend

  !macro RemoveStoreKey KEY URL
    ClearErrors
    ReadRegStr $0 SHCTX "${KEY}" "update_url"
    ${IfNot} ${Errors}
    ${AndIf} $0 == "${URL}"
      DeleteRegKey SHCTX "${KEY}"
      DetailPrint "Removed ${KEY}"
    ${EndIf}
  !macroend
!endif

; Pushes 1 when the folders outside $INSTDIR (the machine-wide x86 ones) are
; this install's: not when a newer install of the same product took them over.
Function un.OwnsSharedFolders
  ${If} $AllUsers == 1
  ${AndIf} $Superseded == 1
    Push 0
  ${Else}
    Push 1
  ${EndIf}
FunctionEnd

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

  ${If} ${RunningX64}
    SetOutPath "$HostDir64"
    File "${HOST_X64}\${HOST_EXE}"
    File "${HOST_X64}\${CHROMIUM_MANIFEST}"
    File "${HOST_X64}\${FIREFOX_MANIFEST}"
  ${EndIf}
  SetOutPath "$HostDir86"
  File "${HOST_X86}\${HOST_EXE}"
  File "${HOST_X86}\${CHROMIUM_MANIFEST}"
  File "${HOST_X86}\${FIREFOX_MANIFEST}"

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

  Call ChooseHost
  !insertmacro NativeRegView
  ClearErrors
  ReadRegStr $PrevDir SHCTX "${UNINST_KEY}" "InstallLocation"
  !insertmacro WriteHostKeys
  SetRegView lastused
!ifdef CHROME_EXTENSION_ID
  SetRegView 32
  !insertmacro WriteStoreKey "${CHROME_EXTENSION_KEY}" "${CHROME_UPDATE_URL}"
  !insertmacro WriteStoreKey "${EDGE_EXTENSION_KEY}" "${EDGE_UPDATE_URL}"
  SetRegView lastused
!endif

  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\${UNINST_EXE}"
  ${If} $AllUsers == 1
    WriteINIStr "$INSTDIR\${RECORD}" "Install" "Mode" "AllUsers"
  ${Else}
    WriteINIStr "$INSTDIR\${RECORD}" "Install" "Mode" "CurrentUser"
  ${EndIf}
  WriteINIStr "$INSTDIR\${RECORD}" "Install" "Folder" "$INSTDIR"
  WriteINIStr "$INSTDIR\${RECORD}" "Install" "X86Folder" "$X86Dir"
  WriteINIStr "$INSTDIR\${RECORD}" "Install" "HostX64Folder" "$HostDir64"
  WriteINIStr "$INSTDIR\${RECORD}" "Install" "HostX86Folder" "$HostDir86"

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

; The uninstaller serves the install its record names. Without one (an install
; by an older installer): the current user's if their uninstall entry names
; this folder, else the machine-wide one.
Function un.onInit
  ClearErrors
  ReadINIStr $R0 "$INSTDIR\${RECORD}" "Install" "Mode"
  ${If} $R0 == "AllUsers"
    StrCpy $AllUsers 1
  ${ElseIf} $R0 == "CurrentUser"
    StrCpy $AllUsers 0
  ${Else}
    StrCpy $AllUsers 1
    !insertmacro NativeRegView
    ClearErrors
    ReadRegStr $R0 HKCU "${UNINST_KEY}" "InstallLocation"
    ${IfNot} ${Errors}
    ${AndIf} $R0 == $INSTDIR
      StrCpy $AllUsers 0
    ${EndIf}
    SetRegView lastused
  ${EndIf}
  ${If} $AllUsers == 1
    !insertmacro IsAdmin $R2
    ${If} $R2 != "Admin"
      MessageBox MB_ICONSTOP "Removing an install for all users needs administrator rights." /SD IDOK
      SetErrorLevel 740
      Quit
    ${EndIf}
  ${EndIf}
  !insertmacro UseMode

  StrCpy $Superseded 0
  !insertmacro NativeRegView
  ClearErrors
  ReadRegStr $R1 SHCTX "${UNINST_KEY}" "InstallLocation"
  ${IfNot} ${Errors}
  ${AndIf} $R1 != $INSTDIR
    StrCpy $Superseded 1
  ${EndIf}
  SetRegView lastused
FunctionEnd

Section "Uninstall"
  Call un.OwnsSharedFolders
  Pop $R3
  ; Keys first, so a browser never sees a key whose DLL is already gone.
  ${If} $AllUsers == 1
    ${If} ${RunningX64}
      SetRegView 64
      !insertmacro RemovePluginKey "${PLUGIN_ID}" "$INSTDIR\x64\${DLL_NAME}"
    ${EndIf}
    ${If} $R3 == 1
      SetRegView 32
      !insertmacro RemovePluginKey "${PLUGIN_ID}" "$X86Dir\${DLL_NAME}"
    ${EndIf}
  ${ElseIf} ${RunningX64}
    SetRegView 64
    !insertmacro RemovePluginKey "${PLUGIN_ID}" "$INSTDIR\x64\${DLL_NAME}"
    !insertmacro RemovePluginKey "${PLUGIN_ID_X86}" "$X86Dir\${DLL_NAME}"
  ${Else}
    !insertmacro RemovePluginKey "${PLUGIN_ID}" "$X86Dir\${DLL_NAME}"
  ${EndIf}

  !insertmacro NativeRegView
  !insertmacro RemoveHostKeys
  SetRegView lastused
!ifdef CHROME_EXTENSION_ID
  ${If} $Superseded == 0
    SetRegView 32
    !insertmacro RemoveStoreKey "${CHROME_EXTENSION_KEY}" "${CHROME_UPDATE_URL}"
    !insertmacro RemoveStoreKey "${EDGE_EXTENSION_KEY}" "${EDGE_UPDATE_URL}"
    SetRegView lastused
  ${EndIf}
!endif

  ; Only our own files; folders go only when nothing else is left in them.
  ${If} $R3 == 1
    Delete "$X86Dir\${DLL_NAME}"
    RMDir "$X86Dir"
    Delete "$HostDir86\${HOST_EXE}"
    Delete "$HostDir86\${CHROMIUM_MANIFEST}"
    Delete "$HostDir86\${FIREFOX_MANIFEST}"
    RMDir "$HostDir86"
    ${If} $AllUsers == 1
      RMDir "$PROGRAMFILES32\${VENDOR_DIR}\${PRODUCT_DIR}"
      RMDir "$PROGRAMFILES32\${VENDOR_DIR}"
    ${EndIf}
  ${EndIf}
  Delete "$HostDir64\${HOST_EXE}"
  Delete "$HostDir64\${CHROMIUM_MANIFEST}"
  Delete "$HostDir64\${FIREFOX_MANIFEST}"
  RMDir "$HostDir64"

  ${If} ${RunningX64}
    Delete "$INSTDIR\x64\${DLL_NAME}"
    RMDir "$INSTDIR\x64"
  ${EndIf}
  Delete "$INSTDIR\${UNINST_EXE}"
  Delete "$INSTDIR\${RECORD}"
  RMDir "$INSTDIR"
  ; The vendor folder is ours only when the default location was used.
  ${If} $INSTDIR == "$PROGRAMFILES64\${VENDOR_DIR}\${PRODUCT_DIR}"
    RMDir "$PROGRAMFILES64\${VENDOR_DIR}"
  ${ElseIf} $INSTDIR == "${USER_PROGRAMS}\${VENDOR_DIR}\${PRODUCT_DIR}"
    RMDir "${USER_PROGRAMS}\${VENDOR_DIR}"
  ${EndIf}

  ; The entry of a newer install elsewhere is that install's.
  ${If} $Superseded == 0
    !insertmacro NativeRegView
    DeleteRegKey SHCTX "${UNINST_KEY}"
    SetRegView lastused
  ${EndIf}
SectionEnd
