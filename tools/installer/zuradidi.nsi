; Installer for the zuradidi browser plug-in (x64 and x86 builds side by side).
;
; Build (all texts have defaults; only the two DLLs are required; on Windows
; the options may also be written /D... and /NOCD):
;   makensis -NOCD -V2 -DDLL_X64=build-x64/plugins/zuradidi.dll \
;            -DDLL_X86=build-x86/plugins/zuradidi.dll \
;            -DOUTFILE=out/zuradidi-setup.exe -DPLUGIN_VERSION=1.0.0.1 \
;            -DVENDOR=Tovask -DCONTACT=support@tovask.com \
;            tools/installer/zuradidi.nsi
; -NOCD makes relative paths in the defines count from the folder makensis
; runs in; without it they count from this script's folder.
; Silent use: setup.exe /S, uninstall.exe /S.

Unicode true

!ifndef DLL_X64
  !error "Pass the x64 DLL: /DDLL_X64=path\to\zuradidi.dll"
!endif
!ifndef DLL_X86
  !error "Pass the x86 DLL: /DDLL_X86=path\to\zuradidi.dll"
!endif

!ifndef PLUGIN_VERSION
  !define PLUGIN_VERSION "1.0.0.1"
!endif
; The Windows version resource needs four numbers; override when
; PLUGIN_VERSION is not of that form.
!ifndef FILE_VERSION
  !define FILE_VERSION "${PLUGIN_VERSION}"
!endif
!ifndef VENDOR
  !define VENDOR "Tovask"
!endif
!ifndef CONTACT
  !define CONTACT "support@tovask.com"
!endif
!ifndef PRODUCT_NAME
  !define PRODUCT_NAME "Tovask Launcher Plugin"
!endif
!ifndef PLUGIN_NAME
  !define PLUGIN_NAME "TovaskLauncherPlugin"
!endif
!ifndef PLUGIN_ID
  !define PLUGIN_ID "@tovask.com/${PLUGIN_NAME}"
!endif
!ifndef DESCRIPTION
  !define DESCRIPTION "${CONTACT}"
!endif
!ifndef MIME_TYPE
  !define MIME_TYPE "application/x-vnd-tovask-launcher"
!endif
!ifndef MIME_SUFFIXES
  !define MIME_SUFFIXES "launcher"
!endif
!ifndef MIME_DESCRIPTION
  !define MIME_DESCRIPTION "${CONTACT}"
!endif
!ifndef VENDOR_DIR
  !define VENDOR_DIR "Tovask"
!endif
!ifndef PRODUCT_DIR
  !define PRODUCT_DIR "Launcher Plugin"
!endif
!ifndef OUTFILE
  !define OUTFILE "zuradidi-setup-${PLUGIN_VERSION}.exe"
!endif
!ifndef UNINST_NAME
  !define UNINST_NAME "${PLUGIN_NAME}"
!endif

; An empty id or name would make the uninstaller delete the parent key
; (all plug-ins, or every uninstall entry).
!if "${PLUGIN_ID}" == ""
  !error "PLUGIN_ID must not be empty"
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

!define DLL_NAME "zuradidi.dll"
!define PLUGINS_KEY "Software\MozillaPlugins"
!define PLUGIN_KEY "${PLUGINS_KEY}\${PLUGIN_ID}"
!define UNINST_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${UNINST_NAME}"
!define UNINST_EXE "uninstall.exe"
; Each DLL in a folder of its own: browsers scan the whole folder.
!define X86_DIR "$PROGRAMFILES32\${VENDOR_DIR}\${PRODUCT_DIR}\x86"

!include LogicLib.nsh
!include x64.nsh

Name "${PRODUCT_NAME}"
OutFile "${OUTFILE}"
; $PROGRAMFILES64 is plain Program Files on 32-bit Windows.
InstallDir "$PROGRAMFILES64\${VENDOR_DIR}\${PRODUCT_DIR}"
RequestExecutionLevel admin
ShowInstDetails show
ShowUninstDetails show
; A DLL held open by a running browser must fail the install, not be skipped.
AllowSkipFiles off

VIProductVersion "${FILE_VERSION}"
VIAddVersionKey "ProductName" "${PRODUCT_NAME}"
VIAddVersionKey "CompanyName" "${VENDOR}"
VIAddVersionKey "FileDescription" "${PRODUCT_NAME} Setup"
VIAddVersionKey "FileVersion" "${PLUGIN_VERSION}"
VIAddVersionKey "ProductVersion" "${PLUGIN_VERSION}"
VIAddVersionKey "LegalCopyright" "${VENDOR}"

; No directory page: the x86 copy always goes under Program Files (x86).
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

; Registers one DLL in the registry view currently selected by SetRegView.
!macro WritePluginKey DLLPATH
  WriteRegStr HKLM "${PLUGIN_KEY}" "Path" "${DLLPATH}"
  WriteRegStr HKLM "${PLUGIN_KEY}" "Description" "${DESCRIPTION}"
  WriteRegStr HKLM "${PLUGIN_KEY}" "ProductName" "${PRODUCT_NAME}"
  WriteRegStr HKLM "${PLUGIN_KEY}" "Vendor" "${VENDOR}"
  WriteRegStr HKLM "${PLUGIN_KEY}" "Version" "${PLUGIN_VERSION}"
  WriteRegStr HKLM "${PLUGIN_KEY}\MimeTypes\${MIME_TYPE}" "Description" "${MIME_DESCRIPTION}"
  WriteRegStr HKLM "${PLUGIN_KEY}\MimeTypes\${MIME_TYPE}" "Suffixes" "${MIME_SUFFIXES}"
!macroend

; Removes the key only while it still names our DLL: a later install of
; the same plug-in elsewhere owns it then.
!macro RemovePluginKey DLLPATH
  ClearErrors
  ReadRegStr $0 HKLM "${PLUGIN_KEY}" "Path"
  ${IfNot} ${Errors}
    ${If} $0 == "${DLLPATH}"
      DeleteRegKey HKLM "${PLUGIN_KEY}"
      DetailPrint "Removed ${PLUGIN_KEY}"
    ${Else}
      DetailPrint "Kept ${PLUGIN_KEY}: it names $0"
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

  SetOutPath "${X86_DIR}"
  File "/oname=${DLL_NAME}" "${DLL_X86}"

  ${If} ${RunningX64}
    SetRegView 64
    !insertmacro WritePluginKey "$INSTDIR\x64\${DLL_NAME}"
  ${EndIf}
  SetRegView 32
  !insertmacro WritePluginKey "${X86_DIR}\${DLL_NAME}"

  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\${UNINST_EXE}"

  !insertmacro NativeRegView
  SectionGetSize ${SecPlugin} $1
  WriteRegStr HKLM "${UNINST_KEY}" "DisplayName" "${PRODUCT_NAME}"
  WriteRegStr HKLM "${UNINST_KEY}" "DisplayVersion" "${PLUGIN_VERSION}"
  WriteRegStr HKLM "${UNINST_KEY}" "Publisher" "${VENDOR}"
  WriteRegStr HKLM "${UNINST_KEY}" "Contact" "${CONTACT}"
  WriteRegStr HKLM "${UNINST_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINST_KEY}" "UninstallString" '"$INSTDIR\${UNINST_EXE}"'
  WriteRegStr HKLM "${UNINST_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINST_EXE}" /S'
  WriteRegDWORD HKLM "${UNINST_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINST_KEY}" "NoRepair" 1
  WriteRegDWORD HKLM "${UNINST_KEY}" "EstimatedSize" $1
  SetRegView lastused
SectionEnd

Section "Uninstall"
  ; Keys first, so a browser never sees a key whose DLL is already gone.
  ${If} ${RunningX64}
    SetRegView 64
    !insertmacro RemovePluginKey "$INSTDIR\x64\${DLL_NAME}"
  ${EndIf}
  SetRegView 32
  !insertmacro RemovePluginKey "${X86_DIR}\${DLL_NAME}"

  ; Only our own files; folders go only when nothing else is left in them.
  Delete "${X86_DIR}\${DLL_NAME}"
  RMDir "${X86_DIR}"
  RMDir "$PROGRAMFILES32\${VENDOR_DIR}\${PRODUCT_DIR}"
  RMDir "$PROGRAMFILES32\${VENDOR_DIR}"

  ${If} ${RunningX64}
    Delete "$INSTDIR\x64\${DLL_NAME}"
    RMDir "$INSTDIR\x64"
  ${EndIf}
  Delete "$INSTDIR\${UNINST_EXE}"
  RMDir "$INSTDIR"
  ; The vendor folder is ours only when the default location was used.
  ${If} $INSTDIR == "$PROGRAMFILES64\${VENDOR_DIR}\${PRODUCT_DIR}"
    RMDir "$PROGRAMFILES64\${VENDOR_DIR}"
  ${EndIf}

  !insertmacro NativeRegView
  DeleteRegKey HKLM "${UNINST_KEY}"
  SetRegView lastused
SectionEnd
