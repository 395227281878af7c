// The Linux stand-in's class registrations: only what the user (or root) alone
// can have written names a library the browser will load.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include "platform/com.h"
#include "platform/standin/standin_control.h"

namespace {

namespace fs = std::filesystem;

// The two values differ only in their first field. kClass names the registry entry file through
// standin::GuidText, and kInterface is only passed on to CoCreateInstance.
const CLSID kClass = {0x5A1C0E77, 0x3B2D, 0x4C8E, {0x9F, 0x10, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77}};
const IID kInterface = {0x5A1C0E78, 0x3B2D, 0x4C8E, {0x9F, 0x10, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77}};

// Sets a variable, or removes it when value is null, for the object's lifetime, and on destruction
// restores the earlier value or its absence. name_ keeps the caller's pointer rather than a copy,
// so the name must outlive the object; the tests pass literals.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, const char* value) : name_(name) {
    // The old value is copied before setenv, because the pointer getenv returns may not survive
    // the change.
    if (const char* old = std::getenv(name)) previous_ = old;
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnvironment() {
    if (previous_) {
      setenv(name_, previous_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> previous_;
};

// A registry folder of the test's own, with one entry for kClass naming a library.
class StandinRegistration : public ::testing::Test {
 public:
  // Creates a fresh mkdtemp folder holding inproc (0755) as the registry and server.so, whose text
  // cannot load as a library, then points COMSTANDIN_REGISTRY at inproc before CoInitialize.
  // mkdtemp rewrites the XXXXXX inside pattern, which is why root_ is read from pattern after the
  // call.
  void SetUp() override {
    char pattern[] = "/tmp/zuradidi-registry-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    folder_ = root_ / "inproc";
    fs::create_directory(folder_);
    // The mode is set explicitly so the umask cannot leave group or other write bits, which the
    // checks would refuse.
    fs::permissions(folder_, fs::perms(0755));
    library_ = root_ / "server.so";
    std::ofstream(library_) << "not a library";
    fs::permissions(library_, fs::perms(0755));
    environment_.emplace("COMSTANDIN_REGISTRY", folder_.c_str());
    // A success HRESULT is non-negative, so this also accepts codes other than S_OK.
    ASSERT_GE(CoInitialize(nullptr), 0);
  }
  // COM is shut down first, then the environment is restored, then the whole tree is removed.
  void TearDown() override {
    CoUninitialize();
    environment_.reset();
    fs::remove_all(root_);
  }

  fs::path entry() const { return folder_ / standin::GuidText(kClass); }
  // A copy of the probe server of our own at the path.
  void probeAt(const fs::path& path) {
    // overwrite_existing is needed because library_ already exists, created by SetUp or by the
    // loop's reset.
    fs::copy_file(STANDIN_PROBE_SERVER, path, fs::copy_options::overwrite_existing);
    fs::permissions(path, fs::perms(0755));
  }
  // A copy of the probe server in a new folder of root_ with the mode given.
  fs::path probeIn(const char* folder, int mode) {
    fs::create_directory(root_ / folder);
    probeAt(root_ / folder / "server.so");
    // The mode is applied last, after the library has been copied in.
    fs::permissions(root_ / folder, fs::perms(mode));
    return root_ / folder / "server.so";
  }
  void writeEntry(const std::string& text) {
    // The mode is set after writing, so the entry lacks group and other write bits whatever the
    // umask.
    std::ofstream(entry()) << text << "\n";
    fs::permissions(entry(), fs::perms(0644));
  }
  HRESULT create() {
    void* object = nullptr;
    // The object pointer is discarded; the tests look only at the HRESULT.
    return CoCreateInstance(kClass, nullptr, CLSCTX_INPROC_SERVER, kInterface, &object);
  }

  fs::path root_, folder_, library_;
  std::optional<ScopedEnvironment> environment_;
};

// The library named by default is no real server: a registration that passes
// every check gets as far as loading it, which fails. The probe server is one,
// and marks the process when it is loaded.
TEST_F(StandinRegistration, ProtectedRegistrationIsReadAndNothingElse) {
  struct Case {
    const char* name;
    std::function<void(StandinRegistration&)> arrange;
    const char* refusal;  // part of the reason given; null: not refused
    // Any case that gives only a refusal expects the class to be treated as unregistered.
    HRESULT result = REGDB_E_CLASSNOTREG;
  };
  // The probe server's own answer: getting it means the library was loaded and asked, which the
  // COMSTANDIN_PROBE_LOADED marker must confirm.
  const HRESULT probeAnswer = CLASS_E_CLASSNOTAVAILABLE;
  const Case cases[] = {
      {"protected, but no library", [](StandinRegistration& t) { t.writeEntry(t.library_.string()); },
       "could not be loaded"},
      {"protected library",
       [](StandinRegistration& t) {
         t.probeAt(t.library_);
         t.writeEntry(t.library_.string());
       },
       nullptr, probeAnswer},
      {"no entry", [](StandinRegistration&) {}, nullptr},
      {"folder writable by the group",
       [](StandinRegistration& t) {
         t.writeEntry(t.library_.string());
         // Group write on the registry folder itself is refused even though its owner and the
         // entry are both ours.
         fs::permissions(t.folder_, fs::perms(0775));
       },
       "folder"},
      {"folder writable by anyone, sticky like /tmp",
       [](StandinRegistration& t) {
         t.writeEntry(t.library_.string());
         // A sticky bit does not rescue the registry folder itself, unlike sticky folders further
         // up the way.
         fs::permissions(t.folder_, fs::perms(01777));
       },
       "folder"},
      {"entry writable by others",
       [](StandinRegistration& t) {
         t.writeEntry(t.library_.string());
         fs::permissions(t.entry(), fs::perms(0646));
       },
       "entry"},
      {"entry is a symbolic link",
       [](StandinRegistration& t) {
         std::ofstream(t.root_ / "elsewhere") << t.library_.string() << "\n";
         // The link target is a well-formed entry, yet the link is refused as such.
         fs::create_symlink(t.root_ / "elsewhere", t.entry());
       },
       "symbolic link"},
      {"entry is a folder", [](StandinRegistration& t) { fs::create_directory(t.entry()); }, "entry"},
      {"relative library path", [](StandinRegistration& t) { t.writeEntry("server.so"); }, "not absolute"},
      {"library path through ..",
       [](StandinRegistration& t) {
         t.probeAt(t.library_);
         // The path resolves to the real probe library, which is in place, and is still refused
         // because of the ".." component.
         t.writeEntry((t.folder_ / ".." / "server.so").string());
       },
       "without . or .."},
      {"library writable by the group",
       [](StandinRegistration& t) {
         t.writeEntry(t.library_.string());
         fs::permissions(t.library_, fs::perms(0775));
       },
       "library"},
      {"library in a folder others may write",
       [](StandinRegistration& t) { t.writeEntry(t.probeIn("shared", 0777).string()); }, "folder"},
      {"library in a sticky folder anyone may write",
       [](StandinRegistration& t) { t.writeEntry(t.probeIn("shared", 01777).string()); }, "folder"},
      {"library is a symbolic link",
       [](StandinRegistration& t) {
         t.probeAt(t.library_);
         fs::create_symlink(t.library_, t.root_ / "link.so");
         t.writeEntry((t.root_ / "link.so").string());
       },
       "symbolic link"},
      {"symbolic link to a folder on the library's way",
       [](StandinRegistration& t) {
         fs::path library = t.probeIn("real", 0755);
         fs::create_symlink(t.root_ / "real", t.root_ / "via");
         // The library's own folder is fine; the link is only on the path that leads to it.
         t.writeEntry((t.root_ / "via" / library.filename()).string());
       },
       "symbolic link"},
      {"symbolic link on the registration folder's way",
       [](StandinRegistration& t) {
         t.probeAt(t.library_);
         t.writeEntry(t.library_.string());
         fs::create_symlink(t.root_, t.root_ / "alias");
         // Re-emplacing first restores the old value, then points the registry through alias, so
         // only the registry path contains the link.
         t.environment_.emplace("COMSTANDIN_REGISTRY", (t.root_ / "alias" / "inproc").c_str());
       },
       "symbolic link"},
      {"folder others may write on the registration folder's way",
       [](StandinRegistration& t) {
         t.probeAt(t.library_);
         fs::create_directory(t.root_ / "open");
         fs::permissions(t.root_ / "open", fs::perms(0777));
         t.writeEntry(t.library_.string());
         // The entry is written before the move, so it moves with the folder into the open one.
         fs::rename(t.folder_, t.root_ / "open" / "inproc");
         t.environment_.emplace("COMSTANDIN_REGISTRY", (t.root_ / "open" / "inproc").c_str());
       },
       "on the way"},
      // The sticky bit keeps others from renaming or removing what is ours or
      // root's, and the walk takes only such entries out of a sticky folder.
      {"sticky folder anyone may write on both ways, like /tmp",
       [](StandinRegistration& t) {
         fs::create_directory(t.root_ / "sticky");
         fs::permissions(t.root_ / "sticky", fs::perms(01777));
         fs::create_directories(t.root_ / "sticky" / "lib");
         fs::permissions(t.root_ / "sticky" / "lib", fs::perms(0755));
         t.probeAt(t.root_ / "sticky" / "lib" / "server.so");
         fs::rename(t.folder_, t.root_ / "sticky" / "inproc");
         t.environment_.emplace("COMSTANDIN_REGISTRY", (t.root_ / "sticky" / "inproc").c_str());
         // Written directly because entry() still names folder_, which has been moved away.
         std::ofstream(t.root_ / "sticky" / "inproc" / standin::GuidText(kClass))
             << (t.root_ / "sticky" / "lib" / "server.so").string() << "\n";
       },
       nullptr, probeAnswer},
      // Another user exchanging the checked file for theirs (a race, in life).
      {"library exchanged between check and load",
       [](StandinRegistration& t) {
         t.writeEntry(t.library_.string());
         t.probeAt(t.root_ / "theirs.so");
         // The hook runs after the checks and just before the load, putting a real server at the
         // checked path. The expected refusal and the absent probe marker require the load to use
         // the file that was checked, not the one now at the path.
         standin::SetBeforeLibraryLoad([&t] { fs::rename(t.root_ / "theirs.so", t.library_); });
       },
       "could not be loaded"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from the same state SetUp builds: everything under root_ is removed and
    // rebuilt.
    for (const fs::directory_entry& leftover : fs::directory_iterator(root_)) fs::remove_all(leftover.path());
    fs::create_directory(folder_);
    fs::permissions(folder_, fs::perms(0755));
    std::ofstream(library_) << "not a library";
    fs::permissions(library_, fs::perms(0755));
    // emplace on an engaged optional first destroys the old ScopedEnvironment, which restores its
    // saved value. The new one therefore saves the value from before SetUp, and TearDown's reset
    // puts that back.
    environment_.emplace("COMSTANDIN_REGISTRY", folder_.c_str());
    // Cleared so that a probe loaded in an earlier case is not counted here.
    unsetenv("COMSTANDIN_PROBE_LOADED");
    c.arrange(*this);
    EXPECT_EQ(create(), c.result);
    // Cleared after each case so the hook affects only the exchange case.
    standin::SetBeforeLibraryLoad(nullptr);
    EXPECT_EQ(std::getenv("COMSTANDIN_PROBE_LOADED") != nullptr, c.result == probeAnswer)
        << "the probe server was loaded, or not, against the verdict";
    if (c.refusal) {
      EXPECT_NE(standin::LastRegistrationRefusal().find(c.refusal), std::string::npos)
          << standin::LastRegistrationRefusal();
    } else {
      // A case that refuses nothing, such as "no entry" after "protected library", must leave no
      // refusal text behind.
      EXPECT_EQ(standin::LastRegistrationRefusal(), "");
    }
  }
}

TEST_F(StandinRegistration, SomeoneElsesLinkOrFolderOnTheWayIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "giving files away needs root";
  // A uid that is not the test's own, since the test runs only as root (uid 0).
  const uid_t someoneElse = 65534;
  // Their symbolic link to our library, as a registration might name it.
  probeAt(library_);
  fs::create_symlink(library_, root_ / "theirs.so");
  // lchown changes the owner of the link itself, not its target; a gid of -1 leaves the group
  // unchanged.
  ASSERT_EQ(lchown((root_ / "theirs.so").c_str(), someoneElse, static_cast<gid_t>(-1)), 0);
  writeEntry((root_ / "theirs.so").string());
  EXPECT_EQ(create(), REGDB_E_CLASSNOTREG);
  EXPECT_NE(standin::LastRegistrationRefusal().find("symbolic link"), std::string::npos);
  // Their sticky folder on the way: its owner may rename whatever is in it.
  fs::path library = probeIn("sticky", 01777);
  fs::create_directory(root_ / "sticky" / "lib");
  fs::rename(library, root_ / "sticky" / "lib" / "server.so");
  ASSERT_EQ(chown((root_ / "sticky").c_str(), someoneElse, static_cast<gid_t>(-1)), 0);
  writeEntry((root_ / "sticky" / "lib" / "server.so").string());
  EXPECT_EQ(create(), REGDB_E_CLASSNOTREG);
  EXPECT_NE(standin::LastRegistrationRefusal().find("on the way"), std::string::npos)
      << standin::LastRegistrationRefusal();
}

TEST_F(StandinRegistration, SomeoneElsesFolderEntryOrLibraryIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "giving files away needs root";
  const uid_t someoneElse = 65534;
  // Rounds 0, 1 and 2 hand away the folder, the entry and the library in turn, then give each back
  // to root, the test's own uid, so the next round starts protected.
  for (int which = 0; which < 3; ++which) {
    SCOPED_TRACE(which);
    writeEntry(library_.string());
    fs::path path = which == 0 ? folder_ : which == 1 ? entry() : library_;
    ASSERT_EQ(chown(path.c_str(), someoneElse, static_cast<gid_t>(-1)), 0);
    EXPECT_EQ(create(), REGDB_E_CLASSNOTREG);
    EXPECT_NE(standin::LastRegistrationRefusal(), "");
    ASSERT_EQ(chown(path.c_str(), 0, static_cast<gid_t>(-1)), 0);
  }
}

TEST_F(StandinRegistration, RegisteringWritesAProtectedEntryWhateverTheUmask) {
  // Removed so that RegisterInprocServer has to create the folder itself.
  fs::remove_all(folder_);
  probeAt(library_);
  // With a umask of 0, any group or other write bit would reach the folder and entry unless the
  // registration sets their modes itself.
  mode_t previous = umask(0);
  EXPECT_EQ(standin::RegisterInprocServer(kClass, library_.string()), S_OK);
  umask(previous);
  EXPECT_EQ(fs::status(folder_).permissions() & (fs::perms::group_write | fs::perms::others_write), fs::perms::none);
  EXPECT_EQ(fs::status(entry()).permissions() & (fs::perms::group_write | fs::perms::others_write), fs::perms::none);
  EXPECT_EQ(create(), CLASS_E_CLASSNOTAVAILABLE) << "the probe server's own answer";
  EXPECT_EQ(standin::LastRegistrationRefusal(), "") << "our own registration was refused";
}

TEST(StandinRegistrationFolder, WithoutHomeComesFromThePasswordDatabaseNeverASharedFolder) {
  ScopedEnvironment noOverride("COMSTANDIN_REGISTRY", nullptr);
  ScopedEnvironment home("HOME", "/home/someone");
  EXPECT_EQ(standin::RegistrationFolder(), "/home/someone/.local/share/comstandin/inproc");
  // Covers HOME both unset and empty. The result may be empty, but any folder given must be
  // absolute and must not start with /tmp.
  for (const char* unset : {static_cast<const char*>(nullptr), ""}) {
    ScopedEnvironment noHome("HOME", unset);
    std::string folder = standin::RegistrationFolder();
    // rfind with a position of 0 tests for a prefix only.
    EXPECT_EQ(folder.rfind("/tmp", 0), std::string::npos) << folder;
    if (!folder.empty()) {
      EXPECT_NE(folder.find("/.local/share/comstandin/inproc"), std::string::npos) << folder;
      EXPECT_EQ(folder[0], '/') << folder;
    }
  }
}

}  // namespace
