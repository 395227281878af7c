// The built zuradidi.dll as a Windows browser meets it: the version resource and
// manifest read without running the module, the exports resolved by name and by
// ordinal, then pages played through the plug-in table against the reference
// launcher, reached through real COM. Nothing of the module is linked in.
#ifndef NOMINMAX
#define NOMINMAX
#endif
// windows.h first: objbase.h builds on it.
#include <windows.h>

#include <objbase.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/fake_browser.h"

namespace {

// Windows browsers call these three with the system convention and the rest cdecl.
typedef NPError(WINAPI* GetEntryPointsProc)(NPPluginFuncs* pFuncs);
typedef NPError(WINAPI* InitializeProc)(NPNetscapeFuncs* bFuncs);
typedef NPError(WINAPI* ShutdownProc)();
typedef const char*(__cdecl* GetMIMEDescriptionProc)();

// Must equal the MIMEType string of the version resource that browsers scan.
const char kMimeType[] = "application/x-vnd-tovask-launcher";
constexpr uint16_t kEmbed = 1;  // NP_EMBED

std::wstring Wide(const std::string& utf8) {
  // Empty input returns early, because the conversion call fails on a zero length.
  if (utf8.empty()) return std::wstring();
  // The first call, with a null buffer, returns the needed length; the second call fills a string
  // of that size.
  int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &out[0], length);
  return out;
}

std::string Narrow(const std::wstring& text) {
  if (text.empty()) return std::string();
  // Same two-pass scheme as Wide: the size first, then the conversion into a string of that
  // length.
  int length =
      WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &out[0], length, nullptr, nullptr);
  return out;
}

// The build hands over the path it wrote; under Wine that is a Unix path, which
// Wine itself turns into the drive path a browser would use.
std::wstring PluginPath() {
  typedef WCHAR*(CDECL * ToDosProc)(const char*);
  auto toDos = reinterpret_cast<ToDosProc>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_dos_file_name")));
  // A path that does not start with '/' is already a drive path.
  if (!toDos || PLUGIN_DLL[0] != '/') return Wide(PLUGIN_DLL);
  WCHAR* dos = toDos(PLUGIN_DLL);
  // A null result from the converter falls back to the path as built.
  std::wstring path = dos ? dos : Wide(PLUGIN_DLL);
  // The converter's string lives on the process heap, so it is freed here once copied.
  HeapFree(GetProcessHeap(), 0, dos);
  return path;
}

// ---- Resources, read as a browser's plug-in scan reads them -----------------------

std::vector<BYTE> VersionBlock() {
  std::wstring path = PluginPath();
  DWORD handle = 0;
  // A size of 0 means no version resource or an unreadable file. Callers see an empty block, and
  // GetLastError still holds the reason.
  DWORD size = GetFileVersionInfoSizeW(path.c_str(), &handle);
  std::vector<BYTE> block(size);
  if (size == 0 || !GetFileVersionInfoW(path.c_str(), 0, size, block.data())) block.clear();
  return block;
}

// The value under the block browsers ask for (US English, Windows Latin-1), or "(missing)".
std::string VersionString(std::vector<BYTE>& block, const wchar_t* name) {
  // The key's language and code page must match the Translation pair that
  // TranslationIsUsEnglishWindowsLatin1 checks.
  std::wstring key = std::wstring(L"\\StringFileInfo\\040904E4\\") + name;
  void* value = nullptr;
  UINT characters = 0;
  // Any failed lookup gives "(missing)", so a wrong resource shows up as a mismatch in the test
  // output instead of a null dereference.
  if (block.empty() || !VerQueryValueW(block.data(), key.c_str(), &value, &characters) || !value) return "(missing)";
  // The value is read up to its terminator; the character count from VerQueryValueW is not used.
  return Narrow(static_cast<const wchar_t*>(value));
}

// The version the build was configured with, a packager's as much as the default.
const WORD kVersion[4] = {VERSION_NUMBERS};
// Two 16-bit parts per DWORD, high part first. For example, {1, 2, 3, 4} gives MS 0x00010002 and
// LS 0x00030004.
const DWORD kVersionMS = static_cast<DWORD>(kVersion[0]) << 16 | kVersion[1];
const DWORD kVersionLS = static_cast<DWORD>(kVersion[2]) << 16 | kVersion[3];

struct ExpectedString {
  const wchar_t* name;
  const char* value;
};

// Each name is looked up under the US English block and compared as UTF-8.
const ExpectedString kVersionStrings[] = {
    {L"ProductName", "Tovask Launcher Plugin"},
    {L"FileDescription", "0.1"},
    {L"MIMEType", "application/x-vnd-tovask-launcher"},
    {L"FileOpenName", "Tovask Launcher Plugin"},
    {L"FileExtents", "launcher"},
    {L"FileVersion", VERSION_TEXT},
    {L"InternalName", "TovaskLauncherPlugin"},
    {L"OriginalFilename", "zuradidi.dll"},
    {L"ProductVersion", VERSION_TEXT},
};

// Reads the block once and checks every expected string, naming the key on a mismatch.
TEST(VersionResource, StringsBrowsersRead) {
  std::vector<BYTE> block = VersionBlock();
  ASSERT_FALSE(block.empty()) << "no version resource, error " << GetLastError();
  for (const ExpectedString& expected : kVersionStrings) {
    EXPECT_EQ(VersionString(block, expected.name), expected.value) << Narrow(expected.name);
  }
}

TEST(VersionResource, TranslationIsUsEnglishWindowsLatin1) {
  std::vector<BYTE> block = VersionBlock();
  ASSERT_FALSE(block.empty());
  WORD* pairs = nullptr;
  UINT bytes = 0;
  ASSERT_TRUE(VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&pairs), &bytes));
  // Exactly one language and code page pair, of two WORDs each.
  ASSERT_EQ(bytes, 2 * sizeof(WORD));
  EXPECT_EQ(pairs[0], 0x409);
  EXPECT_EQ(pairs[1], 1252);
}

TEST(VersionResource, FixedPart) {
  std::vector<BYTE> block = VersionBlock();
  ASSERT_FALSE(block.empty());
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT bytes = 0;
  // The root path "\\" yields the fixed part of the block.
  ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &bytes));
  ASSERT_EQ(bytes, sizeof(VS_FIXEDFILEINFO));
  EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
  // File and product versions must both equal the packed configured version.
  EXPECT_EQ(fixed->dwFileVersionMS, kVersionMS);
  EXPECT_EQ(fixed->dwFileVersionLS, kVersionLS);
  EXPECT_EQ(fixed->dwProductVersionMS, kVersionMS);
  EXPECT_EQ(fixed->dwProductVersionLS, kVersionLS);
  EXPECT_EQ(fixed->dwFileFlagsMask, 0x3Fu);
  EXPECT_EQ(fixed->dwFileFlags, 0u);
  EXPECT_EQ(fixed->dwFileOS, static_cast<DWORD>(VOS_NT_WINDOWS32));
  EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_DLL));
}

const LPCWSTR kManifestType = MAKEINTRESOURCEW(24);  // RT_MANIFEST, which <windows.h> spells narrow here

TEST(Manifest, AsInvokerWithoutUiAccess) {
  // Mapped as a data file, so the module's load code does not run and its imports are not
  // resolved: only the resources are read.
  HMODULE data = LoadLibraryExW(PluginPath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(data, nullptr) << "error " << GetLastError();
  // 2: the manifest of a DLL, applied when it loads; 1 would be an executable's.
  EXPECT_EQ(FindResourceW(data, MAKEINTRESOURCEW(1), kManifestType), nullptr);
  HRSRC found = FindResourceW(data, MAKEINTRESOURCEW(2), kManifestType);
  ASSERT_NE(found, nullptr);
  HGLOBAL loaded = LoadResource(data, found);
  const char* bytes = static_cast<const char*>(LockResource(loaded));
  ASSERT_NE(bytes, nullptr);
  // The resource is not null-terminated, so its length comes from SizeofResource. The copy is
  // needed before FreeLibrary unmaps the bytes.
  std::string manifest(bytes, SizeofResource(data, found));
  FreeLibrary(data);

  size_t begin = manifest.find("<requestedExecutionLevel ");
  ASSERT_NE(begin, std::string::npos) << manifest;
  // The element runs from its opening to the first '>' after it. The leading spaces in the
  // searches match whole attribute names only.
  std::string element = manifest.substr(begin, manifest.find('>', begin) - begin);
  EXPECT_NE(element.find(" level=\"asInvoker\""), std::string::npos) << element;
  EXPECT_NE(element.find(" uiAccess=\"false\""), std::string::npos) << element;
  // The namespace in which the execution-level element is declared.
  EXPECT_NE(manifest.find("urn:schemas-microsoft-com:asm.v3"), std::string::npos);
}

// ---- The module, loaded ---------------------------------------------------------------

class LoadedModule {
 public:
  // LoadLibraryW runs the module's load code. On failure module_ stays null, proc returns null for
  // every lookup, and complete() is false.
  LoadedModule() : module_(LoadLibraryW(PluginPath().c_str())) {
    getEntryPoints = reinterpret_cast<GetEntryPointsProc>(proc("NP_GetEntryPoints"));
    initialize = reinterpret_cast<InitializeProc>(proc("NP_Initialize"));
    shutdown = reinterpret_cast<ShutdownProc>(proc("NP_Shutdown"));
    getMIMEDescription = reinterpret_cast<GetMIMEDescriptionProc>(proc("NP_GetMIMEDescription"));
  }
  ~LoadedModule() {
    if (module_) FreeLibrary(module_);
  }
  LoadedModule(const LoadedModule&) = delete;
  LoadedModule& operator=(const LoadedModule&) = delete;

  bool complete() const { return module_ && getEntryPoints && initialize && shutdown && getMIMEDescription; }
  HMODULE handle() const { return module_; }
  // Accepts a name or an ordinal made with MAKEINTRESOURCEA, as GetProcAddress does.
  void* proc(const char* nameOrOrdinal) const {
    return module_ ? reinterpret_cast<void*>(GetProcAddress(module_, nameOrOrdinal)) : nullptr;
  }
  // Finds the module containing the address without adding a reference, so no FreeLibrary is owed.
  // Code outside the DLL, such as a thunk, fails the check.
  bool owns(const void* code) const {
    HMODULE owner = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       static_cast<LPCWSTR>(code), &owner);
    return owner && owner == module_;
  }

  GetEntryPointsProc getEntryPoints = nullptr;
  InitializeProc initialize = nullptr;
  ShutdownProc shutdown = nullptr;
  GetMIMEDescriptionProc getMIMEDescription = nullptr;

 private:
  HMODULE module_;
};

struct ExpectedExport {
  WORD ordinal;
  const char* name;
};

// The four exports with the ordinals a browser may use in place of the names.
const ExpectedExport kExports[] = {
    {1, "NP_GetEntryPoints"},
    {2, "NP_Initialize"},
    {3, "NP_Shutdown"},
    {4, "NP_GetMIMEDescription"},
};

TEST(Exports, SameEntryByNameAndByOrdinal) {
  LoadedModule module;
  ASSERT_NE(module.handle(), nullptr) << "LoadLibrary error " << GetLastError();
  for (const ExpectedExport& expected : kExports) {
    void* byName = module.proc(expected.name);
    EXPECT_NE(byName, nullptr) << expected.name;
    // The same address by ordinal shows that the ordinal and the name point to one entry.
    EXPECT_EQ(module.proc(MAKEINTRESOURCEA(expected.ordinal)), byName) << expected.name << " @" << expected.ordinal;
  }
  // Ordinal 5 must not resolve, so the module exports nothing beyond the four.
  EXPECT_EQ(module.proc(MAKEINTRESOURCEA(5)), nullptr) << "an export beyond the four";
}

TEST(Exports, MimeDescriptionNamesTheResourceTypeAndExtension) {
  LoadedModule module;
  ASSERT_TRUE(module.complete());
  // Read even if empty: VersionString then gives "(missing)", and the comparisons fail visibly.
  std::vector<BYTE> block = VersionBlock();
  const char* description = module.getMIMEDescription();
  ASSERT_NE(description, nullptr);
  // "type:.extension:contact"
  std::string text = description;
  size_t first = text.find(':');
  // For "a:.b:c", first is 1 and second is 4, which gives type "a", extension ".b" and contact
  // "c".
  size_t second = text.find(':', first + 1);
  ASSERT_NE(second, std::string::npos) << text;
  EXPECT_EQ(text.substr(0, first), VersionString(block, L"MIMEType"));
  EXPECT_EQ(text.substr(first + 1, second - first - 1), "." + VersionString(block, L"FileExtents"));
  // CONTACT_ADDRESS comes from the build, like VERSION_TEXT.
  EXPECT_EQ(text.substr(second + 1), CONTACT_ADDRESS);
}

// The Windows order: the plug-in table first, then the browser's.
TEST(Exports, EntryPointsBeforeInitialize) {
  LoadedModule module;
  ASSERT_TRUE(module.complete());
  NPPluginFuncs funcs{};
  funcs.size = sizeof funcs;
  // The plug-in table is filled before any browser table exists, and the module must leave the
  // size field unchanged.
  ASSERT_EQ(module.getEntryPoints(&funcs), NPERR_NO_ERROR);
  EXPECT_EQ(funcs.size, sizeof funcs);
  const void* callbacks[] = {reinterpret_cast<void*>(funcs.newp), reinterpret_cast<void*>(funcs.destroy),
                             reinterpret_cast<void*>(funcs.setwindow), reinterpret_cast<void*>(funcs.event),
                             reinterpret_cast<void*>(funcs.getvalue)};
  // Each of the five callbacks must be code inside the loaded DLL.
  for (const void* callback : callbacks) EXPECT_TRUE(module.owns(callback)) << callback;
  FakeBrowser browser;
  EXPECT_EQ(module.initialize(browser.table()), NPERR_NO_ERROR);
  EXPECT_EQ(module.shutdown(), NPERR_NO_ERROR);
  // Initialize and shutdown alone must return everything they took from the browser.
  EXPECT_EQ(browser.imbalance(), "");
}

// ---- Pages, against the launcher registered by regsvr32 ---------------------------------

HRESULT ApartmentState() {
  APTTYPE type;
  APTTYPEQUALIFIER qualifier;
  return CoGetApartmentType(&type, &qualifier);
}

// Looked up as COM looks it up, in this process's registry view.
bool LauncherRegistered() {
  HKEY key = nullptr;
  // The InprocServer32 subkey under the class's CLSID is what COM needs to load an in-process
  // server. The key is only opened to test that it exists, then closed.
  std::wstring path = Wide(std::string("CLSID\\") + LAUNCHER_CLSID + "\\InprocServer32");
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

std::wstring TempFile(const wchar_t* name) {
  wchar_t directory[MAX_PATH];
  GetTempPathW(MAX_PATH, directory);
  // The process id in the name keeps parallel test processes from sharing one log.
  return std::wstring(directory) + name + std::to_wstring(GetCurrentProcessId()) + L".log";
}

// The module loaded into a browser that has not entered COM itself, the launcher's
// log cleared; afterwards the apartment, the browser's counts and the module's
// unloading must all be clean.
class Page : public ::testing::Test {
 protected:
  void SetUp() override {
    // module_ is already loaded when SetUp runs, so this also checks that loading the DLL did not
    // enter COM.
    ASSERT_EQ(ApartmentState(), CO_E_NOTINITIALIZED) << "the test itself must stay out of COM";
    DeleteFileW(log_.c_str());
    // Set before initialize and before any launcher exists. The in-process launcher reads this
    // process's environment when it is created.
    SetEnvironmentVariableW(L"TOVASK_LAUNCHER_LOG", log_.c_str());
    ASSERT_TRUE(module_.complete()) << "LoadLibrary error " << GetLastError();
    funcs_.size = sizeof funcs_;
    ASSERT_EQ(module_.getEntryPoints(&funcs_), NPERR_NO_ERROR);
    ASSERT_EQ(module_.initialize(browser_.table()), NPERR_NO_ERROR);
    // Set only after everything succeeded, so TearDown does not shut down a module that never
    // initialized.
    initialized_ = true;
  }

  void TearDown() override {
    if (initialized_) {
      EXPECT_EQ(module_.shutdown(), NPERR_NO_ERROR);
      // NP_Shutdown must leave this thread as it found it.
      EXPECT_EQ(ApartmentState(), CO_E_NOTINITIALIZED) << "NP_Shutdown left the apartment entered";
    }
    EXPECT_EQ(browser_.imbalance(), "");
    // Cleared so the next test starts without the log path or the install host.
    SetEnvironmentVariableW(L"TOVASK_LAUNCHER_LOG", nullptr);
    SetEnvironmentVariableW(L"TOVASK_LAUNCHER_INSTALL_HOST", nullptr);
    DeleteFileW(log_.c_str());
  }

  NPP open(const std::string& host, NPError expected) {
    // The host is set before newInstance, so the page's location answers it during NPP_New.
    browser_.setHost(host);
    NPP instance = browser_.newInstance();
    char mimeType[sizeof kMimeType];
    // sizeof includes the terminator, so the mutable copy is a complete C string for newp.
    std::copy(kMimeType, kMimeType + sizeof kMimeType, mimeType);
    EXPECT_EQ(funcs_.newp(mimeType, instance, kEmbed, 0, nullptr, nullptr, nullptr), expected) << host;
    return instance;
  }

  NPError scriptable(NPP instance, NPObject** object) {
    *object = nullptr;
    return funcs_.getvalue(instance, NPPVpluginScriptableNPObject, object);
  }

  // The launcher's log, one entry per line.
  std::vector<std::string> log() const {
    std::vector<std::string> lines;
    // The share flags let the file be read while the launcher keeps it open for writing or
    // deletion. A missing file gives an empty log.
    HANDLE file = CreateFileW(log_.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return lines;
    std::string text;
    char buffer[4096];
    DWORD read = 0;
    while (ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0) text.append(buffer, read);
    CloseHandle(file);
    size_t start = 0;
    // Only lines ending in '\n' are kept, so a last line still being written is dropped. For
    // example, "a\nb" gives {"a"}.
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
      lines.push_back(text.substr(start, end - start));
    }
    return lines;
  }

  // The log without the reference counting, which depends on how COM hands the object over.
  std::vector<std::string> calls() const {
    std::vector<std::string> lines = log();
    // rfind at position 0 is a starts-with test for the "release" prefix.
    lines.erase(std::remove_if(lines.begin(), lines.end(),
                               [](const std::string& line) { return line.rfind("release\t", 0) == 0; }),
                lines.end());
    return lines;
  }

  // Declared first, so the DLL is loaded before the browser exists and unloaded only after it is
  // destroyed.
  LoadedModule module_;
  FakeBrowser browser_;
  NPPluginFuncs funcs_{};
  bool initialized_ = false;
  std::wstring log_ = TempFile(L"zuradidi-windows-loading-");
};

struct ScriptCall {
  const char* method;
  std::vector<std::string> arguments;
  bool textResult;       // a string back, else an HRESULT as a number
  std::string expected;  // the text, or the number as text
  std::string logLine;   // what the launcher recorded
};

// UTF-8 from the page must reach the launcher, and come back from it, exactly:
// two-byte, three-byte and four-byte (surrogate pair) characters alike.
const char kInstallHost[] = "C:\\Spiele\\Tovask Launcher \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x8E\xAE";
// The method is the name script uses, while logLine carries the launcher's own spelling. The two
// differ for the get_ and put_ methods.
const ScriptCall kProductPageCalls[] = {
    {"StartGame",
     {"caf\xC3\xA9", "\xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x8E\xAE"},
     false,
     "0",
     "StartGame\tcaf\xC3\xA9\t\xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x8E\xAE"},
    {"HelloWorld", {}, false, "0", "HelloWorld"},
    {"Hello", {}, true, "Hello from the Tovask reference launcher", "Hello"},
    {"Get_InstallHost", {}, true, kInstallHost, "get_InstallHost"},
    {"Update", {}, false, "0", "Update"},
    {"Put_AuthenticationTicket",
     {"t\xC3\xAF"
      "cket \xF0\x9F\x8E\x9F"},
     false,
     "0",
     "put_AuthenticationTicket\tt\xC3\xAF"
     "cket \xF0\x9F\x8E\x9F"},
};

TEST_F(Page, ProductPageReachesEveryLauncherMethod) {
  ASSERT_TRUE(LauncherRegistered()) << "run through ctest, which registers the reference launcher with regsvr32";
  SetEnvironmentVariableW(L"TOVASK_LAUNCHER_INSTALL_HOST", Wide(kInstallHost).c_str());
  // Checked before any instance, so entering the apartment must be NP_Initialize's doing.
  EXPECT_EQ(ApartmentState(), S_OK) << "NP_Initialize did not enter the apartment";
  NPP instance = open("www.tovask.com", NPERR_NO_ERROR);
  NPObject* object = nullptr;
  ASSERT_EQ(scriptable(instance, &object), NPERR_NO_ERROR);
  ASSERT_NE(object, nullptr);

  // The launcher logs its creation first, when the instance creates it.
  std::vector<std::string> expectedCalls = {"create"};
  for (const ScriptCall& call : kProductPageCalls) {
    std::vector<NPVariant> arguments;
    // The variants borrow their text from the static table, which outlives every invoke.
    for (const std::string& argument : call.arguments) arguments.push_back(FakeBrowser::stringValue(argument));
    NPVariant result;
    EXPECT_TRUE(browser_.invoke(object, call.method, arguments, &result)) << call.method;
    if (call.textResult) {
      EXPECT_EQ(FakeBrowser::text(result), call.expected) << call.method;
    } else {
      ASSERT_EQ(result.type, NPVariantType_Int32) << call.method;
      // An HRESULT comes back as a number, so "0" is S_OK.
      EXPECT_EQ(std::to_string(result.value.intValue), call.expected) << call.method;
    }
    // String results belong to the caller and must be released for the browser's counts to
    // balance.
    browser_.releaseVariant(&result);
    expectedCalls.push_back(call.logLine);
  }
  EXPECT_EQ(calls(), expectedCalls);

  browser_.releaseObject(object);
  // Releasing the page's scriptable object must not release the launcher, which the instance still
  // holds.
  EXPECT_EQ(calls(), expectedCalls) << "the launcher went away before the page did";
  EXPECT_EQ(funcs_.destroy(instance, nullptr), NPERR_NO_ERROR);
  // NPP_Destroy itself, not NP_Shutdown's leaving COM, drops the last reference.
  std::vector<std::string> lines = log();
  ASSERT_GE(lines.size(), 2u);
  // The last reference is dropped just before the launcher logs its destruction.
  EXPECT_EQ(lines[lines.size() - 2], "release\t0");
  EXPECT_EQ(lines.back(), "destroy");
}

// A window of the browser's, whose message destroys the instance: the page
// removing its element while the launcher runs the message loop inside a call.
struct DestroyOnMessage {
  NPP_DestroyProcPtr destroy;
  NPP instance;
  // Starts as an error with done false, so a message that never ran shows in both checks.
  NPError result = NPERR_GENERIC_ERROR;
  bool done = false;
};
constexpr UINT kDestroyMessage = WM_APP + 1;

LRESULT CALLBACK DestroyingWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kDestroyMessage) {
    // lParam carries the job posted with the message.
    auto* job = reinterpret_cast<DestroyOnMessage*>(lParam);
    job->result = job->destroy(job->instance, nullptr);
    job->done = true;
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

TEST_F(Page, InstanceDestroyedFromTheMessageLoopDuringACallOutlivesNoCall) {
  ASSERT_TRUE(LauncherRegistered()) << "run through ctest, which registers the reference launcher with regsvr32";
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = DestroyingWindowProc;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = L"ZuradidiTestBrowserWindow";
  RegisterClassW(&windowClass);
  // A message-only window is never shown. It gets its posted message only when something pumps
  // this thread's queue.
  HWND window = CreateWindowExW(0, windowClass.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                windowClass.hInstance, nullptr);
  ASSERT_NE(window, nullptr) << GetLastError();

  for (const ScriptCall& call : kProductPageCalls) {
    // Deleted each round, so each call's log is checked on its own.
    DeleteFileW(log_.c_str());
    NPP instance = open("www.tovask.com", NPERR_NO_ERROR);
    NPObject* object = nullptr;
    ASSERT_EQ(scriptable(instance, &object), NPERR_NO_ERROR);
    DestroyOnMessage job{funcs_.destroy, instance};
    // Posted before the call, so it waits in the queue until the launcher pumps messages inside
    // that call.
    ASSERT_TRUE(PostMessageW(window, kDestroyMessage, 0, reinterpret_cast<LPARAM>(&job)));
    // Set only around the invoke, so no other launcher call pumps messages.
    SetEnvironmentVariableW(L"TOVASK_LAUNCHER_PUMP_MS", L"50");
    std::vector<NPVariant> arguments;
    for (const std::string& argument : call.arguments) arguments.push_back(FakeBrowser::stringValue(argument));
    NPVariant result;
    EXPECT_TRUE(browser_.invoke(object, call.method, arguments, &result)) << call.method;
    SetEnvironmentVariableW(L"TOVASK_LAUNCHER_PUMP_MS", nullptr);
    EXPECT_TRUE(job.done) << call.method << ": the launcher did not run the message loop";
    EXPECT_EQ(job.result, NPERR_NO_ERROR) << call.method;
    browser_.releaseVariant(&result);
    // The text up to the first tab. A log line without arguments has no tab, and npos keeps the
    // whole line.
    std::string method = call.logLine.substr(0, call.logLine.find('\t'));
    // The destroy inside the call drops one reference while the call holds the other, so return
    // must come before the final release and the destruction.
    EXPECT_EQ(log(), (std::vector<std::string>{"create", call.logLine, "release\t1", "return\t" + method, "release\t0",
                                               "destroy"}))
        << call.method << ": the launcher must outlive its own call";
    // Released only after the instance is gone, as a page would release it.
    browser_.releaseObject(object);
  }
  DestroyWindow(window);
  UnregisterClassW(windowClass.lpszClassName, windowClass.hInstance);
}

// Hosts that share text with the allowed host without being it or under it: one starts with it,
// and one ends with its name.
const char* const kForeignHosts[] = {"tovask.com.attacker.net", "attacker.net", "nottovask.com"};

TEST_F(Page, ForeignPageStaysInert) {
  ASSERT_TRUE(LauncherRegistered()) << "run through ctest, which registers the reference launcher with regsvr32";
  for (const char* host : kForeignHosts) {
    // NPP_New succeeds on any host, but the scriptable object is refused.
    NPP instance = open(host, NPERR_NO_ERROR);
    NPObject* object = nullptr;
    EXPECT_EQ(scriptable(instance, &object), NPERR_INVALID_INSTANCE_ERROR) << host;
    EXPECT_EQ(object, nullptr) << host;
    funcs_.destroy(instance, nullptr);
  }
  // An empty log shows that no launcher was ever created for these hosts.
  EXPECT_EQ(log(), std::vector<std::string>()) << "a foreign page created a launcher";
}

// Run by ctest after the launcher is unregistered again.
TEST_F(Page, UnregisteredLauncherRefusesTheInstance) {
  ASSERT_FALSE(LauncherRegistered()) << "run through ctest, after regsvr32 /u";
  // With the class unregistered, NPP_New fails, and the later calls then report an invalid
  // instance because nothing was kept for it.
  NPP instance = open("www.tovask.com", NPERR_INVALID_INSTANCE_ERROR);
  NPObject* object = nullptr;
  EXPECT_EQ(scriptable(instance, &object), NPERR_INVALID_INSTANCE_ERROR);
  EXPECT_EQ(funcs_.destroy(instance, nullptr), NPERR_INVALID_INSTANCE_ERROR);
  EXPECT_EQ(log(), std::vector<std::string>());
}

}  // namespace
