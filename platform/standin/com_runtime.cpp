#include <dlfcn.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

#include "platform/standin/service_faults.h"
#include "platform/standin/standin_control.h"

const IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID IID_IDispatch = {0x00020400, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID IID_IClassFactory = {0x00000001, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

bool IsEqualGUID(REFGUID a, REFGUID b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }

namespace {

struct Apartment {
  int entries = 0;  // successful CoInitialize calls not yet balanced
  APTTYPE type = APTTYPE_STA;
};
thread_local Apartment apartment;

struct ClassTable {
  std::mutex lock;
  std::map<DWORD, std::pair<CLSID, IUnknown*>> registered;
  DWORD nextCookie = 1;
};
ClassTable& Classes() {
  static ClassTable table;
  return table;
}

typedef HRESULT (*DllGetClassObjectFn)(REFCLSID, REFIID, LPVOID*);

thread_local std::string lastRefusal;

// Like Windows, which lets only administrators write machine-wide classes: a
// registration counts only when no one but the user (or root) can have written
// it, or the library it names.
bool Protected(const struct stat& status) {
  return (status.st_uid == geteuid() || status.st_uid == 0) && (status.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// A folder on the way to the one that holds an entry may be shared like /tmp
// when it is sticky and ours or root's: others may add names there but not
// rename or remove ours or root's, and the next step on the way must be one.
bool PassableFolder(const struct stat& status) {
  if (!S_ISDIR(status.st_mode)) return false;
  if (Protected(status)) return true;
  return (status.st_uid == geteuid() || status.st_uid == 0) && (status.st_mode & S_ISVTX) != 0;
}

HRESULT Refuse(const std::string& why) {
  lastRefusal = why;
  std::fprintf(stderr, "comstandin: registration refused: %s\n", why.c_str());
  return REGDB_E_CLASSNOTREG;
}

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd = -1) : fd_(fd) {}
  ~FileDescriptor() { reset(); }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }
  void reset(int fd = -1) {
    if (fd_ >= 0) close(fd_);
    fd_ = fd;
  }

 private:
  int fd_;
};

std::function<void()>& BeforeLibraryLoad() {
  static std::function<void()> hook;
  return hook;
}

// The names of an absolute path from "/" down; false for a relative path or one
// that steps through "." or "..", which would leave the folders already checked.
bool SplitAbsolutePath(const std::string& path, std::vector<std::string>& names) {
  if (path.empty() || path[0] != '/') return false;
  names.clear();
  size_t start = 1;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    std::string name = path.substr(start, end - start);
    if (name == "." || name == "..") return false;
    if (!name.empty()) names.push_back(name);
    start = end + 1;
  }
  return true;
}

// Opens the folder at `path` one name at a time from "/", each folder held open
// while the next is looked up in it, so no rename or symbolic link can redirect
// the walk. Folders on the way must be passable; the last one protected.
// Fails with REGDB_E_CLASSNOTREG: with a refusal for a folder that is not to be
// trusted, without one for a folder that is not there.
HRESULT OpenTrustedFolder(const std::string& path, FileDescriptor& folder) {
  std::vector<std::string> names;
  if (!SplitAbsolutePath(path, names)) return Refuse("folder \"" + path + "\" is not an absolute path without . or ..");
  folder.reset(open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  std::string walked;
  for (size_t i = 0;; ++i) {
    struct stat status;
    if (folder.get() < 0 || fstat(folder.get(), &status) != 0) return REGDB_E_CLASSNOTREG;
    bool last = i == names.size();
    const std::string shown = walked.empty() ? "/" : walked;
    if (last && !Protected(status))
      return Refuse("folder " + shown + " is not the user's own, or others may write to it");
    if (!last && !PassableFolder(status)) {
      return Refuse("folder " + shown + " on the way to " + path + " is not the user's own, or others may write to it");
    }
    if (last) return S_OK;
    walked += "/" + names[i];
    int next = openat(folder.get(), names[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (next < 0) {
      struct stat link;
      if ((errno == ELOOP || errno == ENOTDIR) &&
          fstatat(folder.get(), names[i].c_str(), &link, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(link.st_mode)) {
        return Refuse("folder " + walked + " on the way to " + path + " is a symbolic link");
      }
      return REGDB_E_CLASSNOTREG;
    }
    folder.reset(next);
  }
}

// The registration's library, opened once in a trusted folder and checked as
// opened: the descriptor is what gets loaded.
HRESULT OpenTrustedLibrary(const std::string& path, FileDescriptor& library) {
  if (path[0] != '/') return Refuse("library path \"" + path + "\" is not absolute");
  size_t slash = path.rfind('/');
  std::string name = path.substr(slash + 1);
  if (name.empty() || name == "." || name == "..") return Refuse("library path \"" + path + "\" names no file");
  FileDescriptor folder;
  HRESULT hr = OpenTrustedFolder(slash == 0 ? "/" : path.substr(0, slash), folder);
  if (FAILED(hr)) return hr;
  // Non-blocking, so that a FIFO in its place cannot hold the browser at the open.
  library.reset(openat(folder.get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
  if (library.get() < 0) {
    if (errno == ELOOP) return Refuse("library " + path + " is a symbolic link");
    return REGDB_E_CLASSNOTREG;
  }
  struct stat status;
  if (fstat(library.get(), &status) != 0 || !S_ISREG(status.st_mode) || !Protected(status)) {
    return Refuse("library " + path + " is not the user's own file, or others may write to it");
  }
  return S_OK;
}

// The library path the class's registration names, read only from a protected
// folder and entry; anything else is not a registration.
HRESULT ReadRegistration(REFCLSID clsid, std::string& libraryPath) {
  std::string folder = standin::RegistrationFolder();
  if (folder.empty()) return REGDB_E_CLASSNOTREG;
  FileDescriptor directory;
  HRESULT hr = OpenTrustedFolder(folder, directory);
  if (FAILED(hr)) return hr;
  std::string name = standin::GuidText(clsid);
  FileDescriptor entry(openat(directory.get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
  if (entry.get() < 0) {
    if (errno == ELOOP) return Refuse("entry " + folder + "/" + name + " is a symbolic link");
    return REGDB_E_CLASSNOTREG;
  }
  struct stat status;
  if (fstat(entry.get(), &status) != 0 || !S_ISREG(status.st_mode) || !Protected(status)) {
    return Refuse("entry " + folder + "/" + name + " is not the user's own file, or others may write to it");
  }
  char text[4096];
  ssize_t length = read(entry.get(), text, sizeof text);
  if (length <= 0) return REGDB_E_CLASSNOTREG;
  libraryPath.assign(text, static_cast<size_t>(length));
  libraryPath = libraryPath.substr(0, libraryPath.find('\n'));
  if (libraryPath.empty()) return REGDB_E_CLASSNOTREG;
  if (libraryPath[0] != '/') return Refuse("library path \"" + libraryPath + "\" is not absolute");
  return S_OK;
}

// Loads the file checked, by its descriptor, whatever its path names by now.
// The loader knows a library by the name it was loaded under and hands back the
// first one loaded as "/proc/self/fd/N" for any later file at N: a number that
// served another file is never used for a load again.
void* LoadOpenedLibrary(const FileDescriptor& file) {
  static std::mutex lock;
  static std::map<int, std::pair<dev_t, ino_t>> loadedAs;
  struct stat status;
  if (fstat(file.get(), &status) != 0) return nullptr;
  const std::pair<dev_t, ino_t> identity(status.st_dev, status.st_ino);
  std::lock_guard<std::mutex> guard(lock);
  FileDescriptor fresh;
  int number = file.get();
  auto earlier = loadedAs.find(number);
  if (earlier != loadedAs.end() && earlier->second != identity) {
    fresh.reset(fcntl(file.get(), F_DUPFD_CLOEXEC, loadedAs.rbegin()->first + 1));
    if (fresh.get() < 0) return nullptr;
    number = fresh.get();
  }
  std::string name = "/proc/self/fd/" + std::to_string(number);
  void* library = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library) loadedAs[number] = identity;
  return library;
}

// Like Windows, a server library stays loaded once COM has loaded it.
HRESULT GetClassObjectFromLibrary(REFCLSID clsid, REFIID riid, LPVOID* object) {
  lastRefusal.clear();
  std::string path;
  HRESULT hr = ReadRegistration(clsid, path);
  if (FAILED(hr)) return hr;
  FileDescriptor file;
  hr = OpenTrustedLibrary(path, file);
  if (FAILED(hr)) return hr;
  if (BeforeLibraryLoad()) BeforeLibraryLoad()();
  void* library = LoadOpenedLibrary(file);
  if (!library) return Refuse("library " + path + " could not be loaded");
  auto getClassObject = reinterpret_cast<DllGetClassObjectFn>(dlsym(library, "DllGetClassObject"));
  if (!getClassObject) return Refuse("library " + path + " has no DllGetClassObject");
  return getClassObject(clsid, riid, object);
}

HRESULT GetClassObject(REFCLSID clsid, REFIID riid, LPVOID* object) {
  IUnknown* factory = nullptr;
  {
    ClassTable& table = Classes();
    std::lock_guard<std::mutex> guard(table.lock);
    for (auto& entry : table.registered) {
      if (entry.second.first == clsid) {
        factory = entry.second.second;
        factory->AddRef();
        break;
      }
    }
  }
  if (!factory) return GetClassObjectFromLibrary(clsid, riid, object);
  HRESULT hr = factory->QueryInterface(riid, object);
  factory->Release();
  return hr;
}

}  // namespace

HRESULT CoInitializeEx(LPVOID, DWORD coinit) {
  if (standin::ServiceFails(standin::Service::CoInitialize)) return E_OUTOFMEMORY;
  APTTYPE wanted = coinit == COINIT_MULTITHREADED ? APTTYPE_MTA : APTTYPE_STA;
  if (apartment.entries > 0 && apartment.type != wanted) return RPC_E_CHANGED_MODE;
  apartment.type = wanted;
  return apartment.entries++ == 0 ? S_OK : S_FALSE;
}

HRESULT CoInitialize(LPVOID reserved) { return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED); }

void CoUninitialize() {
  if (apartment.entries > 0) --apartment.entries;
}

HRESULT CoGetApartmentType(APTTYPE* type, APTTYPEQUALIFIER* qualifier) {
  if (!type || !qualifier) return E_INVALIDARG;
  *qualifier = APTTYPEQUALIFIER_NONE;
  if (apartment.entries == 0) return CO_E_NOTINITIALIZED;
  *type = apartment.type;
  return S_OK;
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID riid, LPVOID* object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (apartment.entries == 0) return CO_E_NOTINITIALIZED;
  if (standin::ServiceFails(standin::Service::CoCreateInstance)) return E_OUTOFMEMORY;
  if (!(context & CLSCTX_INPROC_SERVER)) return REGDB_E_CLASSNOTREG;
  IClassFactory* factory = nullptr;
  HRESULT hr = GetClassObject(clsid, IID_IClassFactory, reinterpret_cast<LPVOID*>(&factory));
  if (FAILED(hr)) return hr;
  hr = factory->CreateInstance(outer, riid, object);
  factory->Release();
  return hr;
}

HRESULT CoRegisterClassObject(REFCLSID clsid, IUnknown* factory, DWORD, DWORD, DWORD* cookie) {
  if (!factory || !cookie) return E_INVALIDARG;
  if (apartment.entries == 0) return CO_E_NOTINITIALIZED;
  ClassTable& table = Classes();
  std::lock_guard<std::mutex> guard(table.lock);
  factory->AddRef();
  *cookie = table.nextCookie++;
  table.registered[*cookie] = {clsid, factory};
  return S_OK;
}

HRESULT CoRevokeClassObject(DWORD cookie) {
  IUnknown* factory = nullptr;
  {
    ClassTable& table = Classes();
    std::lock_guard<std::mutex> guard(table.lock);
    auto found = table.registered.find(cookie);
    if (found == table.registered.end()) return E_INVALIDARG;
    factory = found->second.second;
    table.registered.erase(found);
  }
  factory->Release();
  return S_OK;
}

namespace standin {

// Never a shared folder in place of a missing home: anyone could plant a
// registration there and have the browser load their library.
std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home && *home) return home;
  struct passwd entry;
  struct passwd* found = nullptr;
  std::vector<char> buffer(16384);
  if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_dir) return "";
  return found->pw_dir;
}

std::string RegistrationFolder() {
  if (const char* folder = std::getenv("COMSTANDIN_REGISTRY")) return folder;
  std::string home = HomeFolder();
  return home.empty() ? std::string() : home + "/.local/share/comstandin/inproc";
}

std::string LastRegistrationRefusal() { return lastRefusal; }

void SetBeforeLibraryLoad(std::function<void()> hook) { BeforeLibraryLoad() = std::move(hook); }

std::string GuidText(REFGUID g) {
  char text[40];
  std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1, g.Data2, g.Data3,
                g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
  return text;
}

HRESULT RegisterInprocServer(REFCLSID clsid, const std::string& libraryPath) {
  std::string folder = RegistrationFolder();
  if (folder.empty()) return SELFREG_E_CLASS;
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return SELFREG_E_CLASS;
  // Whatever the umask: a registration others may write is never read.
  using std::filesystem::perms;
  std::filesystem::permissions(folder, perms::group_write | perms::others_write, std::filesystem::perm_options::remove,
                               error);
  std::string path = folder + "/" + GuidText(clsid);
  {
    std::ofstream registration(path, std::ios::trunc);
    registration << libraryPath << "\n";
    if (!registration) return SELFREG_E_CLASS;
  }
  std::filesystem::permissions(path, perms::owner_read | perms::owner_write | perms::group_read | perms::others_read,
                               error);
  return error ? SELFREG_E_CLASS : S_OK;
}

HRESULT UnregisterInprocServer(REFCLSID clsid) {
  std::string path = RegistrationFolder() + "/" + GuidText(clsid);
  return std::remove(path.c_str()) == 0 ? S_OK : S_FALSE;
}

}  // namespace standin
