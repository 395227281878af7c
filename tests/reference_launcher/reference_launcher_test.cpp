// End to end through COM: the reference launcher as a page's plug-in meets it,
// registered (regsvr32, or regsvr with the stand-in), created by CoCreateInstance,
// called through ITovaskLauncher, its record read back from the log file.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "common/build_config.h"
#include "launcher/launcher_interface.h"
#include "platform/com.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <stdlib.h>
#include <unistd.h>

#include "platform/standin/standin_control.h"
#endif

namespace fs = std::filesystem;

namespace {

// The constants the launcher is built with; the module's own definitions are not linked here.
const CLSID kClsid = ZURADIDI_LAUNCHER_CLSID_INIT;
// Made from the same build macro as the class identifier; it must match the module's own for
// CoCreateInstance and QueryInterface to succeed.
const IID kIid = ZURADIDI_LAUNCHER_IID_INIT;
const IID kNullIid = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
// An identifier the module serves neither as a class nor as an interface, as the refusal tests
// expect.
const IID kOtherIid = {0x12345678, 0x9ABC, 0xDEF0, {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0}};

// Signature of the DllGetClassObject export, which the tests call directly to reach the class
// factory.
typedef HRESULT(STDMETHODCALLTYPE* DllGetClassObjectFn)(REFCLSID, REFIID, void**);
// Signature of the exports that take no arguments: DllCanUnloadNow, DllRegisterServer and
// DllUnregisterServer.
typedef HRESULT(STDMETHODCALLTYPE* DllFunctionFn)();

// Every environment variable the launcher reads. SetUp and TearDown unset each one, so no setting
// leaks from one test into another.
const char* const kKnobs[] = {"TOVASK_LAUNCHER_FAIL",  "TOVASK_LAUNCHER_STATUS",       "TOVASK_LAUNCHER_UNAVAILABLE",
                              "TOVASK_LAUNCHER_HELLO", "TOVASK_LAUNCHER_INSTALL_HOST", "TOVASK_LAUNCHER_LOG"};

// ---- Platform helpers -------------------------------------------------------------

#if defined(_WIN32)
std::wstring Wide(const std::string& utf8) {
  // MultiByteToWideChar fails on an empty input, so empty text returns before it is called.
  if (utf8.empty()) return std::wstring();
  // The first call, given no buffer, returns the needed length in UTF-16 units; the second call
  // writes into a string of that size.
  int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &out[0], length);
  return out;
}

// The process environment block, where the launcher reads (GetEnvironmentVariableW).
void SetEnv(const char* name, const std::optional<std::string>& utf8) {
  // A null value deletes the variable, so std::nullopt unsets it.
  SetEnvironmentVariableW(Wide(name).c_str(), utf8 ? Wide(*utf8).c_str() : nullptr);
}
void SetEnvPath(const char* name, const fs::path& path) {
  SetEnvironmentVariableW(Wide(name).c_str(), path.wstring().c_str());
}

// The file name the registered server must have; SetUp checks the registration against it, and the
// Windows test finds the loaded module by it.
const wchar_t* const kLibraryName = L"tovask_launcher.dll";

// Path of the class's InprocServer32 key. StringFromGUID2 writes the braced form, 38 characters
// plus a terminator, within the 40 given.
std::wstring ClassKey() {
  wchar_t guid[40] = {};
  StringFromGUID2(kClsid, guid, 40);
  return std::wstring(L"Software\\Classes\\CLSID\\") + guid + L"\\InprocServer32";
}

// Reads a string value of that key under HKEY_LOCAL_MACHINE; nullptr reads the key's default
// value. Any failure, including an absent key or a value that is not REG_SZ, gives nullopt.
std::optional<std::wstring> RegistryText(const wchar_t* value) {
  wchar_t buffer[2048] = {};
  // RegGetValueW takes the buffer size in bytes, not in characters.
  DWORD bytes = sizeof buffer;
  if (RegGetValueW(HKEY_LOCAL_MACHINE, ClassKey().c_str(), value, RRF_RT_REG_SZ, nullptr, buffer, &bytes) !=
      ERROR_SUCCESS) {
    return std::nullopt;
  }
  return std::wstring(buffer);
}

// The library COM would load for the class, or nothing when it is not registered.
std::optional<fs::path> RegisteredServer() {
  // The key's default value holds the server's path.
  std::optional<std::wstring> path = RegistryText(nullptr);
  if (!path) return std::nullopt;
  return fs::path(*path);
}

// Owns one loaded library and frees it on destruction.
class Library {
 public:
  explicit Library(const fs::path& path) : handle_(LoadLibraryW(path.wstring().c_str())) {}
  ~Library() {
    if (handle_) FreeLibrary(handle_);
  }
  bool loaded() const { return handle_ != nullptr; }
  template <typename F>
  F Get(const char* name) const {
    // GetProcAddress returns a generic function pointer; going through void* casts it to the
    // wanted type. An absent export gives null.
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(handle_, name)));
  }
  // The path the loader actually used, which the registration test compares with the registry.
  fs::path FileName() const {
    wchar_t buffer[2048] = {};
    GetModuleFileNameW(handle_, buffer, 2048);
    return fs::path(buffer);
  }

 private:
  HMODULE handle_;
};
#else
void SetEnv(const char* name, const std::optional<std::string>& utf8) {
  if (utf8) {
    setenv(name, utf8->c_str(), 1);
  } else {
    unsetenv(name);
  }
}
void SetEnvPath(const char* name, const fs::path& path) { setenv(name, path.c_str(), 1); }

const char* const kLibraryName = "tovask_launcher.so";

// Here a registration is a file in the registration folder, named by the class GUID's text, whose
// first line is the server's path. An absent or unreadable file, or an empty first line, means the
// class is not registered.
std::optional<fs::path> RegisteredServer() {
  std::ifstream registration(standin::RegistrationFolder() + "/" + standin::GuidText(kClsid));
  std::string path;
  if (!registration || !std::getline(registration, path) || path.empty()) return std::nullopt;
  return fs::path(path);
}

class Library {
 public:
  // RTLD_NOW resolves every symbol at load time, so a library with an unresolved symbol fails here
  // rather than at its first call.
  explicit Library(const fs::path& path) : handle_(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {}
  ~Library() {
    if (handle_) dlclose(handle_);
  }
  bool loaded() const { return handle_ != nullptr; }
  template <typename F>
  F Get(const char* name) const {
    return reinterpret_cast<F>(dlsym(handle_, name));
  }

 private:
  void* handle_;
};
#endif

// ---- Texts --------------------------------------------------------------------------

// Owns one BSTR made from UTF-16 written as u"..." on every platform.
class Bstr {
 public:
  Bstr() = default;
  // Allocates by length, so embedded zero characters are kept.
  explicit Bstr(const std::u16string& text)
      : text_(SysAllocStringLen(reinterpret_cast<const OLECHAR*>(text.data()), static_cast<UINT>(text.size()))) {}
  // SysFreeString accepts null, so an empty Bstr frees nothing.
  ~Bstr() { SysFreeString(text_); }
  // Copying would free one BSTR twice.
  Bstr(const Bstr&) = delete;
  Bstr& operator=(const Bstr&) = delete;
  BSTR get() const { return text_; }
  // Address for an out-parameter. Whatever it holds is overwritten without being freed, so it is
  // used on an empty Bstr.
  BSTR* receive() { return &text_; }
  // SysStringLen gives the stored length, so embedded zeros survive and a null BSTR reads as empty
  // text.
  std::u16string text() const { return std::u16string(reinterpret_cast<const char16_t*>(text_), SysStringLen(text_)); }

 private:
  BSTR text_ = nullptr;
};

// Formats an HRESULT as eight hex digits; S_FALSE, for example, prints as 0x00000001.
std::string Hex(HRESULT hr) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(hr));
  return text;
}
// Compares HRESULTs through their hex text, so both sides print in hex when they differ.
#define EXPECT_HR(expected, actual) EXPECT_EQ(Hex(expected), Hex(actual))
#define ASSERT_HR(expected, actual) ASSERT_EQ(Hex(expected), Hex(actual))

// ---- Fixture ------------------------------------------------------------------------

class ReferenceLauncherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Starts each test from the launcher's defaults.
    for (const char* knob : kKnobs) SetEnv(knob, std::nullopt);
    std::optional<fs::path> server = RegisteredServer();
    if (!server) {
      // Set to 1 where the class is meant to have been registered beforehand.
      const char* required = std::getenv("REFERENCE_LAUNCHER_REQUIRED");
      // Under ctest the fixture has registered it, so a missing class is a failure, never a skip.
      if (required && std::string(required) == "1") {
        FAIL() << "CLSID " << REFERENCE_LAUNCHER_CLSID << " is not registered";
      }
      GTEST_SKIP() << "CLSID " << REFERENCE_LAUNCHER_CLSID
                   << " is not registered. Register the reference launcher first: on Windows "
                      "`regsvr32 tovask_launcher.dll` (32-bit: C:\\windows\\syswow64\\regsvr32.exe), "
                      "on Linux `regsvr tovask_launcher.so`; ctest does this in its fixture.";
    }
    // The test drives only its own server; a registration naming another file fails here instead
    // of testing that file.
    ASSERT_EQ(server->filename(), fs::path(kLibraryName)) << "another server is registered: " << server->string();
    server_ = *server;
    // Loads the registered file to reach its exports; the tests expect DllCanUnloadNow from it to
    // count the objects that COM creates.
    library_ = std::make_unique<Library>(server_);
    ASSERT_TRUE(library_->loaded()) << server_.string();
    canUnloadNow_ = library_->Get<DllFunctionFn>("DllCanUnloadNow");
    getClassObject_ = library_->Get<DllGetClassObjectFn>("DllGetClassObject");
    ASSERT_NE(canUnloadNow_, nullptr);
    ASSERT_NE(getClassObject_, nullptr);

    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    // One log file per test name in the temp folder, removed first so that it holds only this
    // test's lines.
    log_ = fs::temp_directory_path() / (std::string("tovask_launcher_") + test->name() + ".log");
    fs::remove(log_);
    SetEnvPath("TOVASK_LAUNCHER_LOG", log_);

    // Entered last and flagged, so TearDown uninitialises only when this call succeeded.
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    comInitialized_ = true;
  }

  void TearDown() override {
    if (comInitialized_) CoUninitialize();
    for (const char* knob : kKnobs) SetEnv(knob, std::nullopt);
    if (!log_.empty()) {
      // The error_code overload does not throw when the file is absent.
      std::error_code ignored;
      fs::remove(log_, ignored);
    }
  }

  // Returns null when creation fails, after recording the failure; callers assert on that.
  ITovaskLauncher* Create() {
    void* object = nullptr;
    HRESULT hr = CoCreateInstance(kClsid, nullptr, CLSCTX_INPROC_SERVER, kIid, &object);
    EXPECT_HR(S_OK, hr);
    return static_cast<ITovaskLauncher*>(object);
  }

  std::vector<std::string> Log() const {
    // getline splits only on newlines, and the launcher escapes newlines inside arguments, so each
    // logged call is one line.
    std::ifstream file(log_, std::ios::binary);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(file, line)) lines.push_back(line);
    return lines;
  }

  // The log lines between "create" and the final release, i.e. the calls made.
  std::vector<std::string> Calls() const {
    std::vector<std::string> calls;
    for (const std::string& line : Log()) {
      // rfind at position 0 tests for a prefix, so any line that begins with release and a tab,
      // such as "release\t0", is dropped.
      if (line != "create" && line.rfind("release\t", 0) != 0 && line != "destroy") calls.push_back(line);
    }
    return calls;
  }

  // Asks the export directly for IClassFactory, without going through the COM runtime.
  IClassFactory* Factory() {
    IClassFactory* factory = nullptr;
    EXPECT_HR(S_OK, getClassObject_(kClsid, IID_IClassFactory, reinterpret_cast<void**>(&factory)));
    return factory;
  }

  fs::path server_;
  fs::path log_;
  std::unique_ptr<Library> library_;
  DllFunctionFn canUnloadNow_ = nullptr;
  DllGetClassObjectFn getClassObject_ = nullptr;
  bool comInitialized_ = false;
};

// ---- Every method, end to end --------------------------------------------------------

TEST_F(ReferenceLauncherTest, EveryCallIsLoggedInOrderAndTheObjectIsFreed) {
  ITovaskLauncher* launcher = Create();
  ASSERT_NE(launcher, nullptr);
  // A live object keeps the library from being unloadable.
  EXPECT_HR(S_FALSE, canUnloadNow_());

  // hello and host start empty to receive the out texts.
  Bstr game(u"game-42"), mode(u"--fullscreen"), ticket(u"T-0001"), hello, host;
  EXPECT_HR(S_OK, launcher->StartGame(game.get(), mode.get()));
  EXPECT_HR(S_OK, launcher->HelloWorld());
  EXPECT_HR(S_OK, launcher->Hello(hello.receive()));
  EXPECT_HR(S_OK, launcher->get_InstallHost(host.receive()));
  EXPECT_HR(S_OK, launcher->Update());
  EXPECT_HR(S_OK, launcher->put_AuthenticationTicket(ticket.get()));
  // The one reference from creation is the last, so Release returns 0.
  EXPECT_EQ(0u, launcher->Release());

  // One line per method, with its arguments after tabs in call order. The final release logs its
  // count, 0, and is followed by destroy.
  std::vector<std::string> expected = {
      "create", "StartGame\tgame-42\t--fullscreen", "HelloWorld", "Hello",  "get_InstallHost",
      "Update", "put_AuthenticationTicket\tT-0001", "release\t0", "destroy"};
  EXPECT_EQ(expected, Log());
  // Once the object is gone, the library may be unloaded.
  EXPECT_HR(S_OK, canUnloadNow_());
}

TEST_F(ReferenceLauncherTest, TextsAreTheDocumentedDefaults) {
  ITovaskLauncher* launcher = Create();
  ASSERT_NE(launcher, nullptr);
  Bstr hello, host;
  EXPECT_HR(S_OK, launcher->Hello(hello.receive()));
  EXPECT_HR(S_OK, launcher->get_InstallHost(host.receive()));
  // Without overrides the launcher returns these defaults; the install host differs by platform.
  EXPECT_EQ(u"Hello from the Tovask reference launcher", hello.text());
#if defined(_WIN32)
  EXPECT_EQ(u"C:\\Program Files\\Tovask\\Launcher", host.text());
#else
  EXPECT_EQ(u"/opt/tovask/launcher", host.text());
#endif
  launcher->Release();
  EXPECT_HR(S_OK, canUnloadNow_());
}

TEST_F(ReferenceLauncherTest, NonAsciiArgumentsAreLoggedAsExactUtf8) {
  ITovaskLauncher* launcher = Create();
  ASSERT_NE(launcher, nullptr);
  // Characters that take two, three and four bytes in UTF-8; the last is a surrogate pair in
  // UTF-16.
  Bstr accented(u"caf\u00E9"), japanese(u"\u65E5\u672C"), emoji(u"go \U0001F600!");
  // A high surrogate with no low surrogate after it.
  const char16_t loneHigh[] = {u'a', 0xD800, u'b'};
  // A low surrogate with no high surrogate before it.
  const char16_t loneLow[] = {0xDC00};
  Bstr broken(std::u16string(loneHigh, 3)), brokenEnd(std::u16string(loneLow, 1));
  EXPECT_HR(S_OK, launcher->StartGame(accented.get(), japanese.get()));
  EXPECT_HR(S_OK, launcher->put_AuthenticationTicket(emoji.get()));
  EXPECT_HR(S_OK, launcher->StartGame(broken.get(), brokenEnd.get()));
  launcher->Release();

  // Each unpaired surrogate becomes the three bytes of U+FFFD. The literal is split after \xBD
  // because a hex escape takes every following hex digit, and b would join it.
  std::vector<std::string> expected = {
      "StartGame\tcaf\xC3\xA9\t\xE6\x97\xA5\xE6\x9C\xAC",
      "put_AuthenticationTicket\tgo \xF0\x9F\x98\x80!",
      // An unpaired surrogate cannot be UTF-8; it shows as U+FFFD.
      "StartGame\ta\xEF\xBF\xBD"
      "b\t\xEF\xBF\xBD",
  };
  EXPECT_EQ(expected, Calls());
}

TEST_F(ReferenceLauncherTest, NullDiffersFromEmptyAndSeparatorsAreEscaped) {
  ITovaskLauncher* launcher = Create();
  ASSERT_NE(launcher, nullptr);
  // tricky holds each character the log escapes; withNul has a zero in the middle, kept because
  // Bstr allocates by length.
  Bstr empty(u""), tricky(u"a\tb\nc\\d\re"), withNul(std::u16string(u"x\0y", 3));
  // Null and empty arguments are passed in both positions to show that they log differently.
  EXPECT_HR(S_OK, launcher->StartGame(nullptr, empty.get()));
  EXPECT_HR(S_OK, launcher->StartGame(empty.get(), nullptr));
  EXPECT_HR(S_OK, launcher->put_AuthenticationTicket(nullptr));
  EXPECT_HR(S_OK, launcher->put_AuthenticationTicket(empty.get()));
  EXPECT_HR(S_OK, launcher->put_AuthenticationTicket(tricky.get()));
  EXPECT_HR(S_OK, launcher->put_AuthenticationTicket(withNul.get()));
  launcher->Release();

  // Null logs as (null) and empty as nothing after the tab. Tab, newline, backslash, carriage
  // return and zero are written as two-character escapes, so a tab becomes a backslash followed by
  // t and each call stays one line.
  std::vector<std::string> expected = {
      "StartGame\t(null)\t",
      "StartGame\t\t(null)",
      "put_AuthenticationTicket\t(null)",
      "put_AuthenticationTicket\t",
      "put_AuthenticationTicket\ta\\tb\\nc\\\\d\\re",
      "put_AuthenticationTicket\tx\\0y",
  };
  EXPECT_EQ(expected, Calls());
}

TEST_F(ReferenceLauncherTest, LogIsAppendedNotReplaced) {
  {
    // Writes a line beforehand; the launcher must add its lines after it, not truncate the file.
    std::ofstream earlier(log_, std::ios::binary);
    earlier << "earlier line\n";
  }
  ITovaskLauncher* launcher = Create();
  ASSERT_NE(launcher, nullptr);
  launcher->HelloWorld();
  launcher->Release();
  std::vector<std::string> expected = {"earlier line", "create", "HelloWorld", "release\t0", "destroy"};
  EXPECT_EQ(expected, Log());
}

TEST_F(ReferenceLauncherTest, WorksWithoutALog) {
  // Unsets the log variable that SetUp set.
  SetEnv("TOVASK_LAUNCHER_LOG", std::nullopt);
  ITovaskLauncher* launcher = Create();
  ASSERT_NE(launcher, nullptr);
  Bstr hello;
  EXPECT_HR(S_OK, launcher->HelloWorld());
  EXPECT_HR(S_OK, launcher->Hello(hello.receive()));
  EXPECT_FALSE(hello.text().empty());
  EXPECT_EQ(0u, launcher->Release());
  // Nothing was written at the path that SetUp chose.
  EXPECT_FALSE(fs::exists(log_));
  EXPECT_HR(S_OK, canUnloadNow_());
}

// ---- COM identity and lifetime ---------------------------------------------------------

TEST_F(ReferenceLauncherTest, QueryInterfaceServesItsThreeInterfacesOnly) {
  ITovaskLauncher* launcher = Create();
  ASSERT_NE(launcher, nullptr);
  void* unknown = nullptr;
  void* dispatch = nullptr;
  void* again = nullptr;
  // All three interfaces are served through the same object pointer.
  EXPECT_HR(S_OK, launcher->QueryInterface(IID_IUnknown, &unknown));
  EXPECT_HR(S_OK, launcher->QueryInterface(IID_IDispatch, &dispatch));
  EXPECT_HR(S_OK, launcher->QueryInterface(kIid, &again));
  EXPECT_EQ(static_cast<void*>(launcher), unknown);
  EXPECT_EQ(static_cast<void*>(launcher), dispatch);
  EXPECT_EQ(static_cast<void*>(launcher), again);

  // A non-null sentinel, so the check below proves that a failing query writes null.
  void* other = &other;
  EXPECT_HR(E_NOINTERFACE, launcher->QueryInterface(kOtherIid, &other));
  EXPECT_EQ(nullptr, other);
  other = &other;
  EXPECT_HR(E_NOINTERFACE, launcher->QueryInterface(IID_IClassFactory, &other));
  EXPECT_EQ(nullptr, other);
  // A null out-pointer is refused.
  EXPECT_HR(E_POINTER, launcher->QueryInterface(IID_IUnknown, nullptr));

  // Three references from the successful queries, one from creation.
  EXPECT_EQ(3u, static_cast<IUnknown*>(unknown)->Release());
  EXPECT_EQ(2u, static_cast<IUnknown*>(dispatch)->Release());
  EXPECT_EQ(1u, static_cast<IUnknown*>(again)->Release());
  // One reference is still held, so the library stays.
  EXPECT_HR(S_FALSE, canUnloadNow_());
  EXPECT_EQ(0u, launcher->Release());
  EXPECT_HR(S_OK, canUnloadNow_());

  // Queries and their releases are not logged; only creation and the last release are.
  std::vector<std::string> expected = {"create", "release\t0", "destroy"};
  EXPECT_EQ(expected, Log());
}

TEST_F(ReferenceLauncherTest, DispatchHasNoTypeInformation) {
  ITovaskLauncher* launcher = Create();
  ASSERT_NE(launcher, nullptr);
  // A sentinel count that the call must overwrite with 0.
  UINT count = 99;
  EXPECT_HR(S_OK, launcher->GetTypeInfoCount(&count));
  EXPECT_EQ(0u, count);
  // A non-null sentinel, so the check below proves that GetTypeInfo writes null.
  ITypeInfo* info = reinterpret_cast<ITypeInfo*>(&count);
  EXPECT_HR(E_NOTIMPL, launcher->GetTypeInfo(0, 0, &info));
  EXPECT_EQ(nullptr, info);
  OLECHAR name[] = {'H', 'e', 'l', 'l', 'o', 0};
  LPOLESTR names[] = {name};
  DISPID id = 0;
  // Name lookup and invocation through IDispatch are both refused.
  EXPECT_HR(E_NOTIMPL, launcher->GetIDsOfNames(kNullIid, names, 1, 0, &id));
  EXPECT_HR(E_NOTIMPL, launcher->Invoke(1, kNullIid, 0, 1, nullptr, nullptr, nullptr, nullptr));
  launcher->Release();
}

TEST_F(ReferenceLauncherTest, AddRefAndReleaseCountAndTheLastReleaseIsLogged) {
  ITovaskLauncher* launcher = Create();
  ASSERT_NE(launcher, nullptr);
  // AddRef and Release return the new count.
  EXPECT_EQ(2u, launcher->AddRef());
  EXPECT_EQ(3u, launcher->AddRef());
  EXPECT_EQ(2u, launcher->Release());
  // A call made while extra references are held is logged as usual.
  launcher->HelloWorld();
  EXPECT_EQ(1u, launcher->Release());
  EXPECT_HR(S_FALSE, canUnloadNow_());
  EXPECT_EQ(0u, launcher->Release());
  EXPECT_HR(S_OK, canUnloadNow_());
  // Only the release that reaches 0 is logged.
  std::vector<std::string> expected = {"create", "HelloWorld", "release\t0", "destroy"};
  EXPECT_EQ(expected, Log());
}

TEST_F(ReferenceLauncherTest, TwoLaunchersLiveIndependently) {
  ITovaskLauncher* first = Create();
  ITovaskLauncher* second = Create();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  // Each creation makes a new object with its own count.
  EXPECT_NE(first, second);
  EXPECT_EQ(0u, first->Release());
  // One object still alive keeps the library loaded.
  EXPECT_HR(S_FALSE, canUnloadNow_());
  EXPECT_EQ(0u, second->Release());
  EXPECT_HR(S_OK, canUnloadNow_());
  // Each object logs its own creation, last release and destruction, in the order they happen.
  std::vector<std::string> expected = {"create", "create", "release\t0", "destroy", "release\t0", "destroy"};
  EXPECT_EQ(expected, Log());
}

TEST_F(ReferenceLauncherTest, ClassFactoryRefusesWhatItCannotServe) {
  // A non-null sentinel, so each refusal below can be seen to write null.
  void* object = &object;
  // A class identifier the module does not serve.
  EXPECT_HR(CLASS_E_CLASSNOTAVAILABLE, getClassObject_(kOtherIid, IID_IClassFactory, &object));
  EXPECT_EQ(nullptr, object);
  EXPECT_HR(E_POINTER, getClassObject_(kClsid, IID_IClassFactory, nullptr));
  object = &object;
  // The class object does not serve the launcher's interface.
  EXPECT_HR(E_NOINTERFACE, getClassObject_(kClsid, kIid, &object));
  EXPECT_EQ(nullptr, object);

  IClassFactory* factory = Factory();
  ASSERT_NE(factory, nullptr);
  EXPECT_HR(S_FALSE, canUnloadNow_());  // the factory reference keeps the library
  IUnknown* outer = factory;
  object = &object;
  // A non-null outer unknown asks for aggregation, which is refused.
  EXPECT_HR(CLASS_E_NOAGGREGATION, factory->CreateInstance(outer, IID_IUnknown, &object));
  EXPECT_EQ(nullptr, object);
  EXPECT_HR(E_POINTER, factory->CreateInstance(nullptr, kIid, nullptr));
  object = &object;
  // An object is created for the request and then freed, as the log below shows.
  EXPECT_HR(E_NOINTERFACE, factory->CreateInstance(nullptr, kOtherIid, &object));
  EXPECT_EQ(nullptr, object);

  // An object created for an interface it lacks is freed at once.
  std::vector<std::string> expected = {"create", "release\t0", "destroy"};
  EXPECT_EQ(expected, Log());

  void* unknown = nullptr;
  // A working instance can still be made after the refusals.
  EXPECT_HR(S_OK, factory->CreateInstance(nullptr, IID_IUnknown, &unknown));
  ASSERT_NE(unknown, nullptr);
  EXPECT_EQ(0u, static_cast<IUnknown*>(unknown)->Release());
  // Releasing the factory drops its hold, so unloading is allowed again.
  factory->Release();
  EXPECT_HR(S_OK, canUnloadNow_());
}

TEST_F(ReferenceLauncherTest, LockServerHoldsTheLibrary) {
  IClassFactory* factory = Factory();
  ASSERT_NE(factory, nullptr);
  // A lock holds the library even after the factory that took it has been released.
  EXPECT_HR(S_OK, factory->LockServer(TRUE));
  factory->Release();
  EXPECT_HR(S_FALSE, canUnloadNow_());
  // Unlocking through a factory obtained later undoes the earlier lock.
  factory = Factory();
  ASSERT_NE(factory, nullptr);
  EXPECT_HR(S_OK, factory->LockServer(FALSE));
  factory->Release();
  EXPECT_HR(S_OK, canUnloadNow_());
}

// ---- Knobs -------------------------------------------------------------------------------

TEST_F(ReferenceLauncherTest, TextsCanBeOverriddenWithAnyUnicode) {
  // UTF-8 with two-, three- and four-byte sequences; the launcher returns it as the matching
  // UTF-16 text.
  SetEnv("TOVASK_LAUNCHER_HELLO", std::string("Gr\xC3\xBC\xC3\x9F"
                                              "e \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80"));
  // Set to an empty value, which differs from being unset.
  SetEnv("TOVASK_LAUNCHER_INSTALL_HOST", std::string(""));
  ITovaskLauncher* launcher = Create();
  ASSERT_NE(launcher, nullptr);
  Bstr hello, host;
  EXPECT_HR(S_OK, launcher->Hello(hello.receive()));
  EXPECT_HR(S_OK, launcher->get_InstallHost(host.receive()));
  EXPECT_EQ(u"Gr\u00FC\u00DFe \u65E5\u672C \U0001F600", hello.text());
  ASSERT_NE(host.get(), nullptr);  // set but empty: an empty text, not none
  EXPECT_EQ(u"", host.text());

  // Read at each call, so a change shows without a new object.
  SetEnv("TOVASK_LAUNCHER_INSTALL_HOST", std::string("D:\\Games\\Tovask"));
  Bstr host2;
  EXPECT_HR(S_OK, launcher->get_InstallHost(host2.receive()));
  EXPECT_EQ(u"D:\\Games\\Tovask", host2.text());
  launcher->Release();
}

TEST_F(ReferenceLauncherTest, NamedMethodsFailAndLeaveTheirTextNull) {
  // Comma-separated names of the methods that should fail.
  SetEnv("TOVASK_LAUNCHER_FAIL", std::string("Hello,Update"));
  ITovaskLauncher* launcher = Create();
  ASSERT_NE(launcher, nullptr);
  Bstr game(u"g"), hello, host;
  BSTR stale = reinterpret_cast<BSTR>(&stale);  // a failing method must still write null
  *hello.receive() = stale;
  // Fails with E_FAIL and writes null over the out text, even though it held a value.
  EXPECT_HR(E_FAIL, launcher->Hello(hello.receive()));
  EXPECT_EQ(nullptr, hello.get());
  // If the method left the sentinel in place, clears it so that Bstr's destructor does not try to
  // free a pointer that is no BSTR.
  if (hello.get() == stale) *hello.receive() = nullptr;
  EXPECT_HR(E_FAIL, launcher->Update());
  // Methods not named keep working.
  EXPECT_HR(S_OK, launcher->get_InstallHost(host.receive()));
  EXPECT_NE(nullptr, host.get());
  EXPECT_HR(S_OK, launcher->StartGame(game.get(), game.get()));
  EXPECT_HR(S_OK, launcher->HelloWorld());
  EXPECT_HR(S_OK, launcher->put_AuthenticationTicket(game.get()));
  launcher->Release();
  // Failing calls are recorded like the others.
  std::vector<std::string> expected = {"Hello",           "Update",     "get_InstallHost",
                                       "StartGame\tg\tg", "HelloWorld", "put_AuthenticationTicket\tg"};
  EXPECT_EQ(expected, Calls());
}

TEST_F(ReferenceLauncherTest, FailNamesAreCaseAndSpaceTolerantAndAcceptPropertyNames) {
  // Leading and trailing spaces, any letter case, and property names without get_ or put_ all
  // match; installhost, for example, names get_InstallHost.
  SetEnv("TOVASK_LAUNCHER_FAIL", std::string(" installhost , STARTGAME,AuthenticationTicket"));
  ITovaskLauncher* launcher = Create();
  ASSERT_NE(launcher, nullptr);
  Bstr game(u"g"), hello, host;
  EXPECT_HR(E_FAIL, launcher->get_InstallHost(host.receive()));
  EXPECT_EQ(nullptr, host.get());
  EXPECT_HR(E_FAIL, launcher->StartGame(game.get(), game.get()));
  EXPECT_HR(E_FAIL, launcher->put_AuthenticationTicket(game.get()));
  EXPECT_HR(S_OK, launcher->Hello(hello.receive()));
  EXPECT_HR(S_OK, launcher->HelloWorld());
  EXPECT_HR(S_OK, launcher->Update());
  launcher->Release();
}

TEST_F(ReferenceLauncherTest, AllMakesEveryMethodFail) {
  SetEnv("TOVASK_LAUNCHER_FAIL", std::string("all"));
  SetEnv("TOVASK_LAUNCHER_STATUS", std::string("1"));  // failure wins over a chosen status
  ITovaskLauncher* launcher = Create();
  ASSERT_NE(launcher, nullptr);
  Bstr game(u"g"), hello, host;
  EXPECT_HR(E_FAIL, launcher->StartGame(game.get(), game.get()));
  EXPECT_HR(E_FAIL, launcher->HelloWorld());
  EXPECT_HR(E_FAIL, launcher->Hello(hello.receive()));
  EXPECT_HR(E_FAIL, launcher->get_InstallHost(host.receive()));
  EXPECT_HR(E_FAIL, launcher->Update());
  EXPECT_HR(E_FAIL, launcher->put_AuthenticationTicket(game.get()));
  EXPECT_EQ(nullptr, hello.get());
  EXPECT_EQ(nullptr, host.get());
  // Failing calls are still logged, one line for each of the six.
  EXPECT_EQ(6u, Calls().size());
  EXPECT_EQ(0u, launcher->Release());
  EXPECT_HR(S_OK, canUnloadNow_());
}

TEST_F(ReferenceLauncherTest, ChosenStatusIsReturnedByTheMethodsWithoutText) {
  SetEnv("TOVASK_LAUNCHER_STATUS", std::string("1"));
  ITovaskLauncher* launcher = Create();
  ASSERT_NE(launcher, nullptr);
  Bstr game(u"g"), hello, host;
  // Status 1 is S_FALSE, returned by the four methods that have no out text.
  EXPECT_HR(S_FALSE, launcher->StartGame(game.get(), game.get()));
  EXPECT_HR(S_FALSE, launcher->HelloWorld());
  EXPECT_HR(S_FALSE, launcher->Update());
  EXPECT_HR(S_FALSE, launcher->put_AuthenticationTicket(game.get()));
  // Methods with an out text ignore the chosen status.
  EXPECT_HR(S_OK, launcher->Hello(hello.receive()));
  EXPECT_HR(S_OK, launcher->get_InstallHost(host.receive()));

  // The status is read at each call, and a value written with a 0x prefix is parsed as hex.
  SetEnv("TOVASK_LAUNCHER_STATUS", std::string("0x80070005"));
  EXPECT_HR(static_cast<HRESULT>(0x80070005), launcher->Update());
  // A signed decimal is accepted too; this value is E_FAIL's, as the expectation shows.
  SetEnv("TOVASK_LAUNCHER_STATUS", std::string("-2147467259"));
  EXPECT_HR(E_FAIL, launcher->HelloWorld());
  // Text that does not parse leaves the default, S_OK.
  SetEnv("TOVASK_LAUNCHER_STATUS", std::string("not a number"));
  EXPECT_HR(S_OK, launcher->HelloWorld());
  launcher->Release();
}

TEST_F(ReferenceLauncherTest, UnavailableMakesCreationFail) {
  SetEnv("TOVASK_LAUNCHER_UNAVAILABLE", std::string("1"));
  void* object = nullptr;
  // Creation is refused with E_OUTOFMEMORY before any object exists, so nothing is logged.
  EXPECT_HR(E_OUTOFMEMORY, CoCreateInstance(kClsid, nullptr, CLSCTX_INPROC_SERVER, kIid, &object));
  EXPECT_EQ(nullptr, object);
  EXPECT_TRUE(Log().empty());

  // Unsetting the variable lets creation succeed again within the same process.
  SetEnv("TOVASK_LAUNCHER_UNAVAILABLE", std::nullopt);
  ITovaskLauncher* launcher = Create();
  ASSERT_NE(launcher, nullptr);
  launcher->Release();
  EXPECT_HR(S_OK, canUnloadNow_());
}

// ---- Registration --------------------------------------------------------------------

#if defined(_WIN32)
TEST_F(ReferenceLauncherTest, RegistrationNamesThisDllForApartmentThreads) {
  ITovaskLauncher* launcher = Create();  // COM loads the DLL it finds registered
  ASSERT_NE(launcher, nullptr);
  // The class is registered for apartment threads.
  EXPECT_EQ(std::optional<std::wstring>(L"Apartment"), RegistryText(L"ThreadingModel"));
  HMODULE loaded = GetModuleHandleW(kLibraryName);
  ASSERT_NE(loaded, nullptr);
  wchar_t loadedPath[2048] = {};
  GetModuleFileNameW(loaded, loadedPath, 2048);
  // The DLL loaded in this process is the one the registry names; the paths are compared
  // ordinally, ignoring case.
  EXPECT_EQ(CSTR_EQUAL, CompareStringOrdinal(loadedPath, -1, server_.wstring().c_str(), -1, TRUE))
      << fs::path(loadedPath).string() << " vs " << server_.string();
  launcher->Release();
}

// Unregisters and registers again in the real registry; the cleanup fixture still unregisters at the end.
TEST_F(ReferenceLauncherTest, UnregisterRemovesOnlyItsOwnRegistration) {
  auto registerServer = library_->Get<DllFunctionFn>("DllRegisterServer");
  auto unregisterServer = library_->Get<DllFunctionFn>("DllUnregisterServer");
  ASSERT_NE(registerServer, nullptr);
  ASSERT_NE(unregisterServer, nullptr);

  HKEY key = nullptr;
  // Writing to the key needs administrator rights; without them the test is skipped.
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, ClassKey().c_str(), 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) {
    GTEST_SKIP() << "no write access to HKLM (run as administrator)";
  }
  // Points the class at another server's file.
  const wchar_t other[] = L"C:\\Elsewhere\\real_launcher.dll";
  // sizeof includes the terminating zero, which REG_SZ data should carry.
  RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(other), sizeof other);
  RegCloseKey(key);
  // Unregistering sees a path that is not its own, returns S_FALSE and leaves the value in place.
  EXPECT_HR(S_FALSE, unregisterServer());
  EXPECT_EQ(std::optional<std::wstring>(other), RegistryText(nullptr));

  // Registering writes the path of this loaded module.
  ASSERT_HR(S_OK, registerServer());
  EXPECT_EQ(std::optional<std::wstring>(library_->FileName().wstring()), RegistryText(nullptr));
  EXPECT_HR(S_OK, unregisterServer());
  EXPECT_EQ(std::nullopt, RegistryText(nullptr));
  void* object = nullptr;
  // With the key gone, COM cannot create the class.
  EXPECT_HR(REGDB_E_CLASSNOTREG, CoCreateInstance(kClsid, nullptr, CLSCTX_INPROC_SERVER, kIid, &object));
  EXPECT_HR(S_OK, unregisterServer());  // nothing left to remove

  // Registered again so that later tests find the class as before.
  ASSERT_HR(S_OK, registerServer());
  ITovaskLauncher* launcher = Create();
  ASSERT_NE(launcher, nullptr);
  launcher->Release();
}
#else
// Registers into a folder of its own, so the fixture's registration is untouched.
class StandinRegistrationTest : public ::testing::Test {
 protected:
  // Points the registration-folder variable at a new folder for this process, keeping the previous
  // value to restore later.
  void SetUp() override {
    const char* previous = std::getenv("COMSTANDIN_REGISTRY");
    if (previous) previous_ = previous;
    folder_ = fs::temp_directory_path() / ("tovask_launcher_registry_" + std::to_string(getpid()));
    fs::remove_all(folder_);
    setenv("COMSTANDIN_REGISTRY", folder_.c_str(), 1);
    // Loads the built library by its build path, not through a registration.
    library_ = std::make_unique<Library>(REFERENCE_LAUNCHER_LIBRARY);
    // dlerror tells why loading failed.
    ASSERT_TRUE(library_->loaded()) << dlerror();
    register_ = library_->Get<DllFunctionFn>("DllRegisterServer");
    unregister_ = library_->Get<DllFunctionFn>("DllUnregisterServer");
    ASSERT_NE(register_, nullptr);
    ASSERT_NE(unregister_, nullptr);
  }
  void TearDown() override {
    if (previous_) {
      setenv("COMSTANDIN_REGISTRY", previous_->c_str(), 1);
    } else {
      unsetenv("COMSTANDIN_REGISTRY");
    }
    // Removes the folder and every entry written into it.
    fs::remove_all(folder_);
  }
  // The file whose first line is the registered path.
  fs::path Entry() const { return folder_ / standin::GuidText(kClsid); }

  std::optional<std::string> previous_;
  fs::path folder_;
  std::unique_ptr<Library> library_;
  DllFunctionFn register_ = nullptr;
  DllFunctionFn unregister_ = nullptr;
};

TEST_F(StandinRegistrationTest, RegisterWritesTheCanonicalPathAndUnregisterRemovesIt) {
  // Unregistering succeeds even when nothing is registered.
  EXPECT_HR(S_OK, unregister_());  // nothing registered yet
  ASSERT_HR(S_OK, register_());
  // The registered path is the canonical form of the library's path: absolute, with links
  // resolved.
  EXPECT_EQ(std::optional<fs::path>(fs::canonical(REFERENCE_LAUNCHER_LIBRARY)), RegisteredServer());

  // COM is entered here because this fixture does not enter it in SetUp.
  ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
  void* object = nullptr;
  EXPECT_HR(S_OK, CoCreateInstance(kClsid, nullptr, CLSCTX_INPROC_SERVER, kIid, &object));
  ASSERT_NE(object, nullptr);
  static_cast<IUnknown*>(object)->Release();

  EXPECT_HR(S_OK, unregister_());
  EXPECT_FALSE(fs::exists(Entry()));
  object = nullptr;
  // Creation fails once the entry is gone.
  EXPECT_HR(REGDB_E_CLASSNOTREG, CoCreateInstance(kClsid, nullptr, CLSCTX_INPROC_SERVER, kIid, &object));
  CoUninitialize();
}

TEST_F(StandinRegistrationTest, UnregisterLeavesAnotherServersRegistration) {
  ASSERT_HR(S_OK, register_());
  {
    // Overwrites the entry with another server's path.
    std::ofstream entry(Entry(), std::ios::trunc);
    entry << "/opt/elsewhere/real_launcher.so\n";
  }
  // Unregistering leaves a registration that names another file, and returns S_FALSE.
  EXPECT_HR(S_FALSE, unregister_());
  EXPECT_EQ(std::optional<fs::path>("/opt/elsewhere/real_launcher.so"), RegisteredServer());
}
#endif

}  // namespace
