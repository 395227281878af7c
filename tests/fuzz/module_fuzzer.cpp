// Drives the module as pages and browsers might, in any order the input bytes
// choose: instances on any host, any NPP_GetValue variable, script calls with
// any name and arguments, failing browser services, failing platform services
// and launchers that answer anything. After every input all counts must balance.
//
// The input is read front to back as a list of operations (see Op); once it runs
// out every read is zero, so each input is a whole program.
// tests/fuzz/make_corpus.py writes the seed corpus in this encoding.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/debug_trace.h"
#include "common/fault_injection.h"
#include "launcher/adapters.h"
#include "launcher/com_apartment.h"
#include "platform/standin/standin_control.h"
#include "plugin/instance_lifecycle.h"
#include "plugin/module_entry.h"
#include "registry/instance_registry.h"
#include "script/scriptable_object.h"
#include "tests/support/fake_browser.h"
#include "tests/support/fake_launcher.h"
#include "tests/support/platform_probe.h"

// A broken count is a finding: say what, then stop so libFuzzer keeps the input.
#define FUZZ_CHECK(condition)                                                                     \
  do {                                                                                            \
    if (!(condition)) {                                                                           \
      std::fprintf(stderr, "module_fuzzer: check failed at line %d: %s\n", __LINE__, #condition); \
      __builtin_trap();                                                                           \
    }                                                                                             \
  } while (0)

namespace {

// Reads the fuzz input front to back and never fails. Once the data is used up, every read returns
// zero and the offset stays where it is, so an operation cut short by the end of the input still
// runs with zeros for its missing operands.
class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool done() const { return offset_ >= size_; }
  // Past the end this yields 0 without advancing. That is why done() stays true and the run loop
  // stops after the current operation.
  uint8_t byte() { return offset_ < size_ ? data_[offset_++] : 0; }
  uint16_t u16() { return static_cast<uint16_t>(byte() | (byte() << 8)); }
  uint32_t u32() { return u16() | (static_cast<uint32_t>(u16()) << 16); }
  // A length byte, then that many bytes (fewer where the input ends).
  std::string bytes() {
    // The length is 0 to 255, and the loop also stops at the end of the input. For example, bytes
    // 03 'a' 'b' at the very end give "ab", not "ab" plus a zero.
    size_t length = byte();
    std::string text;
    while (length-- > 0 && !done()) text += static_cast<char>(byte());
    return text;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t offset_ = 0;
};

// The opcode byte is taken modulo kOpCount (19), so byte 19 selects kNew again. Each trailing
// comment lists the operand bytes the matching action reads after the opcode.
enum Op : uint8_t {
  kNew,               // slot
  kDestroy,           // slot
  kGetValue,          // slot, variable choice
  kReleaseHeld,       // index
  kInvoke,            // object, name, arguments, result choice
  kOtherEntry,        // object, entry, name
  kSetHost,           // mode, parts
  kSetNonStringHost,  // which, value kind
  kBrowserFailing,    // service, on
  kRemoveService,     // service
  kModuleFault,       // point, on
  kPlatformFault,     // service, on
  kLauncherStatus,    // launcher, method, status
  kLauncherText,      // launcher, which, text
  kTraceListener,     // on
  kReinitialize,
  kInstallLauncher,
  kOtherCallbacks,  // slot: window, event, stream, MIME description
  kSetOrigin,       // mode, parts: the document origin offered, or location.protocol
  kOpCount
};

// The last slot holds a null NPP, so every per-instance entry point is also tried with no
// instance.
constexpr size_t kSlots = 5;  // four browser instances and a null NPP
// Caps each input at 256 operations, so one input's running time is bounded.
constexpr size_t kMaxOps = 256;

// Pairs names with variants that differ only by case, a trailing space, a missing letter or an
// empty string.
const char* const kMethodNames[] = {"HelloWorld",      "Hello",  "StartGame",
                                    "Get_InstallHost", "Update", "Put_AuthenticationTicket",
                                    "helloworld",      "Hello ", "put_AuthenticationTicket",
                                    "get_InstallHost", "",       "StartGam"};

// Hosts with ports, trailing dots, extra labels before or after, and one built with an explicit
// length of 20. The length keeps the embedded NUL and the text after it, which a plain literal
// would cut off at the NUL.
const std::string kHosts[] = {"tovask.com",
                              "www.tovask.com",
                              "WWW.TOVASK.COM",
                              "tovask.com.",
                              "tovask.com:8080",
                              "www.tovask.com.:80",
                              "tovask.com.attacker.net",
                              "nottovask.com",
                              "ovask.com",
                              "tovask.co",
                              ":8080",
                              "",
                              std::string("tovask.com\0.evil.org", 20),
                              "a.b.tovask.com:",
                              "tovask.com:80.evil.org",
                              "[::1]:8080"};

const char* const kProtocols[] = {"https:", "http:", "HTTPS:", "file:", "javascript:", "", "https", "blob:"};

// Ten services. onBrowserFailing indexes with the choice shifted right by one, so the low bit is
// free to mean on or off.
const BrowserService kServices[] = {BrowserService::GetWindow,           BrowserService::GetLocation,
                                    BrowserService::GetProtocol,         BrowserService::GetHost,
                                    BrowserService::GetStringIdentifier, BrowserService::CreateObject,
                                    BrowserService::RetainObject,        BrowserService::MemAlloc,
                                    BrowserService::UTF8FromIdentifier,  BrowserService::SetValue};

const standin::Service kPlatformServices[] = {standin::Service::CoInitialize, standin::Service::CoCreateInstance,
                                              standin::Service::SysAllocString, standin::Service::MultiByteToWideChar,
                                              standin::Service::WideCharToMultiByte};

// The assertion ties the table to FaultPoint::Count, so the reset loop in finish turns every fault
// point off.
const FaultPoint kFaultPoints[] = {FaultPoint::RecordAllocation, FaultPoint::RegistryGrowth, FaultPoint::ArgumentCopy};
static_assert(sizeof(kFaultPoints) / sizeof(kFaultPoints[0]) == static_cast<size_t>(FaultPoint::Count),
              "every fault point");

// Used as keys in a launcher's status map, so these spellings must match the ones the fake
// launcher looks up.
const char* const kInterfaceMethodNames[] = {"StartGame",       "HelloWorld", "Hello",
                                             "get_InstallHost", "Update",     "put_AuthenticationTicket"};

// Seven codes, including the success codes S_OK and S_FALSE and 0x7FFFFFFF. That last value is
// non-negative, so SUCCEEDED treats it as success, while 0x80000000 has only the failure bit set.
const HRESULT kStatuses[] = {S_OK,      S_FALSE, E_FAIL, E_OUTOFMEMORY, E_INVALIDARG, static_cast<HRESULT>(0x80000000u),
                             0x7FFFFFFF};

// The choice is reduced modulo the table size. For example, choice 200 on the seven-entry
// kStatuses gives index 4 (200 = 7 × 28 + 4), which is E_INVALIDARG.
template <typename T, size_t N>
const T& Pick(const T (&table)[N], uint8_t choice) {
  return table[choice % N];
}

// volatile keeps the running sum, and so the strlen over each line, from being dropped as unused.
volatile size_t traceBytes = 0;
// Reads every byte, so that a line that is not terminated is seen.
void ReadTraceLine(const char* line) { traceBytes += std::strlen(line); }

// Well-formed UTF-8 only: what the module hands to page script.
bool ValidUtf8(const char* text, size_t length) {
  // The bytes are compared as unsigned so that the lead and continuation ranges from 0x80 upward
  // compare correctly.
  const auto* s = reinterpret_cast<const unsigned char*>(text);
  for (size_t i = 0; i < length;) {
    unsigned char lead = s[i];
    size_t extra = 0;
    // These are the allowed bounds for the first continuation byte only. The inner loop resets
    // them to 80..BF for any later byte.
    unsigned char low = 0x80, high = 0xBF;
    if (lead < 0x80) {
      extra = 0;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      extra = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      extra = 2;
      // After E0 the next byte must be A0 or more, which rejects overlong forms. After ED it must
      // be 9F or less, which rejects the surrogate range U+D800..U+DFFF.
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      extra = 3;
      // After F0 the next byte must be 90 or more, again to reject overlong forms. After F4 it
      // must be 8F or less, so nothing above U+10FFFF passes.
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      // Stray continuation bytes (80..BF), C0, C1 and F5..FF cannot start a sequence.
      return false;
    }
    // Rejects a sequence cut off by the end of the text. For example, with length 2, i = 1 and
    // lead E2 (needing two more bytes), 2 − 1 = 1 ≤ 2, so the text is refused.
    if (length - i <= extra) return false;
    for (size_t k = 1; k <= extra; ++k) {
      if (s[i + k] < low || s[i + k] > high) return false;
      low = 0x80;
      high = 0xBF;
    }
    // Moves past the lead byte and its continuation bytes to the next character.
    i += extra + 1;
  }
  return true;
}

// Script arguments; each string's bytes end exactly where their own block
// ends, with no terminator, so that any read past UTF8Length is caught.
class Arguments {
 public:
  Arguments() = default;
  // Not copyable, because each instance frees its own blocks and a copy would free them a second
  // time.
  Arguments(const Arguments&) = delete;
  Arguments& operator=(const Arguments&) = delete;
  // Frees the string blocks only. Object variants borrow pointers from held_ and take no
  // reference, so nothing is released for them here.
  ~Arguments() {
    for (void* block : blocks_) std::free(block);
  }
  // One byte, taken modulo 8, picks the variant kind. Cases 5 and 6 both make a string, so strings
  // are drawn twice as often as any other kind.
  void add(Input& in, const std::vector<NPObject*>& held) {
    NPVariant value;
    // Zeroes the whole variant so the union bytes a kind does not set are still defined.
    std::memset(&value, 0, sizeof value);
    switch (in.byte() % 8) {
      case 0: value.type = NPVariantType_Void; break;
      case 1: value.type = NPVariantType_Null; break;
      case 2:
        value.type = NPVariantType_Bool;
        value.value.boolValue = in.byte() & 1;
        break;
      case 3:
        value.type = NPVariantType_Int32;
        value.value.intValue = static_cast<int32_t>(in.u32());
        break;
      case 4:
        value.type = NPVariantType_Double;
        // Dividing by 7.0 gives a non-negative double, usually with a fraction, up to about 6.1e8.
        value.value.doubleValue = in.u32() / 7.0;
        break;
      case 5:
      case 6: {
        std::string text = in.bytes();
        // Allocates exactly the text size with no room for a terminator. A zero-size request may
        // give null, and then the value is a null string of length 0.
        char* block = static_cast<char*>(std::malloc(text.size()));
        if (block) {
          blocks_.push_back(block);
          if (!text.empty()) std::memcpy(block, text.data(), text.size());
        }
        // The length is passed only when a block exists, so a failed allocation never pairs a null
        // pointer with a non-zero length.
        value = FakeBrowser::stringValue(block, block ? static_cast<uint32_t>(text.size()) : 0);
        break;
      }
      case 7:
        // The low bit chooses between a null string pointer with a length of up to 65535 and an
        // object argument.
        if (in.byte() & 1) {
          // A null string of any stated length.
          value = FakeBrowser::stringValue(nullptr, in.u16());
        } else {
          // This byte is read even when nothing is held, so the bytes consumed do not depend on
          // the state. With nothing held the object pointer is null.
          uint8_t choice = in.byte();
          value.type = NPVariantType_Object;
          value.value.objectValue = held.empty() ? nullptr : held[choice % held.size()];
        }
        break;
    }
    values_.push_back(value);
  }
  // With no arguments the callee sees argc 0 with a null argv instead of a pointer to an empty
  // array.
  const NPVariant* data() const { return values_.empty() ? nullptr : values_.data(); }
  uint32_t size() const { return static_cast<uint32_t>(values_.size()); }

 private:
  std::vector<NPVariant> values_;
  std::vector<void*> blocks_;
};

// The first byte, taken modulo 5, picks the shape: no text, empty text, raw units, long repeated
// text, or surrogate mixes.
std::optional<std::u16string> LauncherText(Input& in) {
  switch (in.byte() % 5) {
    // No text at all, which is distinct from the empty string in the next case.
    case 0: return std::nullopt;
    case 1: return std::u16string();
    case 2: {  // any units, lone surrogates and zeros included
      std::u16string text;
      // Up to 255 arbitrary UTF-16 units, stopping early at the end of the input.
      for (size_t n = in.byte(); n > 0 && !in.done(); --n) text += static_cast<char16_t>(in.u16());
      return text;
    }
    case 3: {  // longer than the 2047 bytes a result can carry
      char16_t unit = static_cast<char16_t>(in.u16());
      if (unit == 0) unit = u'x';
      // 1000 to 4999 copies of one non-zero unit. An ASCII unit passes 2047 bytes only from 2048
      // units up, while a unit from U+0800 upward outside the surrogates takes three UTF-8 bytes,
      // so even 1000 units make 3000 bytes.
      std::u16string text(1000 + in.u16() % 4000, unit);
      for (size_t n = in.byte() % 8; n > 0; --n) {
        // The text is never empty here, so the modulo is safe. Insertions land before an existing
        // unit, never after the last one.
        size_t at = in.u16() % text.size();
        text.insert(at, 1, static_cast<char16_t>(in.u16()));
      }
      return text;
    }
    default: {  // surrogates, paired and not
      std::u16string text;
      for (size_t n = in.byte() % 32; n > 0; --n) {
        uint8_t kind = in.byte();
        // Bit 0 picks a low (DC00) or high (D800) surrogate base, and kind >> 1 adds 0..127, which
        // stays inside the surrogate block. For example, kind 0x03 gives DC01. Bit 7 adds 'a'
        // afterwards, which separates a high surrogate from a following low one.
        text += static_cast<char16_t>((kind & 1 ? 0xDC00 : 0xD800) + (kind >> 1));
        if (kind & 0x80) text += u'a';
      }
      return text;
    }
  }
}

// Declared ahead so the pointer-to-member type Action can be named before Session is complete.
// kActions depends on it.
class Session;
typedef void (Session::*Action)(Input& in);

class Session {
 public:
  // Records the live BSTR count before this input, so finish compares against that count rather
  // than against zero.
  Session() : bstrsAtStart_(standin::LiveBstrCount()) {
    // The module must be initialized against the fake browser's function table before any instance
    // exists.
    FUZZ_CHECK(ModuleInitialize(browser_.table()) == NPERR_NO_ERROR);
    registration_ = std::make_unique<FakeLauncherRegistration>();
    // Four browser instances followed by the null NPP, so the slot count is kSlots.
    for (size_t i = 0; i + 1 < kSlots; ++i) slots_.push_back(browser_.newInstance());
    slots_.push_back(nullptr);
  }

  // Browser errors are checked after every operation, so a trap always points at the operation
  // that misused a browser service.
  void run(Input& in) {
    for (size_t ops = 0; ops < kMaxOps && !in.done(); ++ops) {
      step(in);
      FUZZ_CHECK(browser_.errors().empty());
    }
    finish();
  }

 private:
  NPP slot(Input& in) { return slots_[in.byte() % kSlots]; }

  // Each choice reads its byte whatever the state, so that an encoding means the same everywhere.
  NPObject* heldObject(Input& in) {
    uint8_t choice = in.byte();
    // Callers that get null still read all their operands first and then return without calling
    // anything.
    return held_.empty() ? nullptr : held_[choice % held_.size()];
  }

  // Half of the choices come from the name table, one quarter use arbitrary bytes, and the last
  // quarter gives either an integer identifier or a null identifier.
  NPIdentifier name(Input& in) {
    switch (in.byte() % 4) {
      case 0:
      case 1: return browser_.identifier(Pick(kMethodNames, in.byte()));
      case 2: return browser_.identifier(in.bytes());  // any bytes, zeros included
      default: return (in.byte() & 1) ? browser_.intIdentifier(static_cast<int32_t>(in.u32())) : nullptr;
    }
  }

  FakeLauncher* launcher(Input& in) {
    uint8_t choice = in.byte();
    // The choice byte is consumed before this check, so removing the registration does not shift
    // the meaning of later bytes.
    if (!registration_) return nullptr;
    auto& created = registration_->created();
    // An index equal to the number of created launchers picks the prototype. For example, with two
    // created and choice 5, 5 % 3 = 2 selects the prototype.
    size_t index = choice % (created.size() + 1);
    return index < created.size() ? created[index].get() : &registration_->prototype();
  }

  // True when there is no registration, or when every created launcher is down to zero references.
  bool launchersReleased() const {
    if (!registration_) return true;
    for (auto& created : registration_->created()) {
      if (created->references != 0) return false;
    }
    return true;
  }

  // The opcode byte, taken modulo kOpCount, indexes the member-function table.
  void step(Input& in) { (this->*kActions[in.byte() % kOpCount])(in); }

  void onNew(Input& in) {
    NPP instance = slot(in);
    uint32_t before = objList.size();
    // A writable array because NPP_New takes a non-const MIME type pointer.
    char mimeType[] = "application/x-vnd-tovask-launcher";
    // Mode 1 with no arguments and no saved data. The record count may grow by one only when the
    // call reports success.
    NPError result = NPP_New(mimeType, instance, 1, 0, nullptr, nullptr, nullptr);
    FUZZ_CHECK(result == NPERR_NO_ERROR || result == NPERR_OUT_OF_MEMORY_ERROR ||
               result == NPERR_INVALID_INSTANCE_ERROR);
    uint32_t after = objList.size();
    FUZZ_CHECK(after == before || (after == before + 1 && result == NPERR_NO_ERROR));
  }

  void onDestroy(Input& in) {
    NPP instance = slot(in);
    // Whether the slot is bound is taken before the call. Destroy must succeed exactly for a bound
    // slot and remove exactly one record.
    bool bound = objList.find(instance) != nullptr;
    uint32_t before = objList.size();
    NPError result = NPP_Destroy(instance, nullptr);
    FUZZ_CHECK(result == (bound ? NPERR_NO_ERROR : NPERR_INVALID_INSTANCE_ERROR));
    FUZZ_CHECK(objList.size() == before - (bound ? 1 : 0));
  }

  void onGetValue(Input& in) {
    NPP instance = slot(in);
    uint8_t choice = in.byte();
    static const int kVariables[] = {NPPVpluginNameString, NPPVpluginDescriptionString, NPPVpluginNeedsXEmbed,
                                     NPPVpluginScriptableNPObject};
    // Choices below 192 pick one of the four served variables (choice % 4). Higher choices read an
    // arbitrary 32-bit number, which can still equal a served variable.
    int variable = choice < 192 ? Pick(kVariables, choice) : static_cast<int>(in.u32());
    bool bound = objList.find(instance) != nullptr;
    union {
      void* pointer;
      unsigned char raw[16];
    } value;
    // The 16 bytes are filled with 0xA5 so the checks below can tell which bytes the callee wrote.
    std::memset(value.raw, 0xA5, sizeof value.raw);
    bool served = variable == NPPVpluginNameString || variable == NPPVpluginDescriptionString ||
                  variable == NPPVpluginNeedsXEmbed || variable == NPPVpluginScriptableNPObject;
    // When both bits are set, the call gets a null output pointer. Served variables must then
    // answer NPERR_INVALID_PARAM and others NPERR_GENERIC_ERROR. For example, choice 0x30 selects
    // the name string with a null pointer.
    if ((choice & 0x30) == 0x30) {
      NPError result = NPP_GetValue(instance, static_cast<NPPVariable>(variable), nullptr);
      FUZZ_CHECK(result == (served ? NPERR_INVALID_PARAM : NPERR_GENERIC_ERROR));
      return;
    }
    NPError result = NPP_GetValue(instance, static_cast<NPPVariable>(variable), &value);
    if (variable == NPPVpluginScriptableNPObject) {
      if (result == NPERR_NO_ERROR) {
        auto* object = static_cast<NPObject*>(value.pointer);
        // A scriptable object may come back only for a bound instance and must be of
        // npcRefObject's class. Its reference is kept in held_ to be released later.
        FUZZ_CHECK(bound && object && object->_class == &npcRefObject);
        held_.push_back(object);
      }
    } else if (variable == NPPVpluginNeedsXEmbed) {
      // Exactly one byte may be written, and it must be zero. The untouched second byte shows the
      // answer was stored as a one-byte bool.
      FUZZ_CHECK(result == NPERR_NO_ERROR && value.raw[0] == 0 && value.raw[1] == 0xA5);
    } else if (variable == NPPVpluginNameString || variable == NPPVpluginDescriptionString) {
      FUZZ_CHECK(result == NPERR_NO_ERROR && value.pointer);
    } else {
      // Unknown variables must fail and leave the buffer as filled, checked at its first and last
      // byte.
      FUZZ_CHECK(result == NPERR_GENERIC_ERROR && value.raw[0] == 0xA5 && value.raw[15] == 0xA5);
    }
  }

  void onReleaseHeld(Input& in) {
    // Read even when nothing is held, to keep the encoding stable. Releasing also removes the
    // pointer so it is never released twice.
    uint8_t choice = in.byte();
    if (!held_.empty()) {
      size_t index = choice % held_.size();
      browser_.releaseObject(held_[index]);
      held_.erase(held_.begin() + static_cast<std::ptrdiff_t>(index));
    }
  }

  void onSetHost(Input& in) {
    uint8_t mode = in.byte();
    const std::string& known = Pick(kHosts, in.byte());
    // Mode 0 sets a known host, 1 a known host plus a suffix, 2 a prefix plus a known host, and 3
    // arbitrary bytes.
    switch (mode % 4) {
      case 0: browser_.setHost(known); break;
      case 1: browser_.setHost(known + in.bytes()); break;
      case 2: browser_.setHost(in.bytes() + known); break;
      default: browser_.setHost(in.bytes()); break;
    }
  }

  void onSetOrigin(Input& in) {
    uint8_t mode = in.byte();
    // Mode 0 offers no document origin, modes 1 to 3 offer one, and the remaining case changes
    // location.protocol instead.
    switch (mode % 5) {
      case 0: browser_.setDocumentOrigin(std::nullopt); break;
      case 1: browser_.setDocumentOrigin("https://" + Pick(kHosts, in.byte())); break;
      case 2: browser_.setDocumentOrigin("http://" + Pick(kHosts, in.byte())); break;
      case 3: browser_.setDocumentOrigin(in.bytes()); break;
      default: browser_.setProtocol(Pick(kProtocols, in.byte())); break;
    }
  }

  void onSetNonStringHost(Input& in) {
    uint8_t which = in.byte();
    // Built as an int32 and then retyped. Bool gets true, and Void and Null ignore the payload.
    NPVariant value = FakeBrowser::int32Value(static_cast<int32_t>(in.u32()));
    static const NPVariantType kKinds[] = {NPVariantType_Void, NPVariantType_Null, NPVariantType_Bool,
                                           NPVariantType_Int32, NPVariantType_Double};
    value.type = Pick(kKinds, which >> 1);
    if (value.type == NPVariantType_Bool) value.value.boolValue = true;
    // Bit 0 sends the value to location itself instead of to location.host. The bits above it pick
    // the kind.
    if (which & 1) {
      browser_.setLocationValue(value);
    } else {
      browser_.setHostValue(value);
    }
  }

  void onBrowserFailing(Input& in) {
    uint8_t choice = in.byte();
    // The low bit turns the chosen service's failure on or off.
    browser_.setFailing(Pick(kServices, choice >> 1), choice & 1);
  }

  void onRemoveService(Input& in) { browser_.removeService(Pick(kServices, in.byte())); }

  void onModuleFault(Input& in) {
    uint8_t choice = in.byte();
    SetFaultInjected(Pick(kFaultPoints, choice >> 1), choice & 1);
  }

  void onPlatformFault(Input& in) {
    uint8_t choice = in.byte();
    standin::SetServiceFailing(Pick(kPlatformServices, choice >> 1), choice & 1);
  }

  void onLauncherStatus(Input& in) {
    FakeLauncher* target = launcher(in);
    const char* method = Pick(kInterfaceMethodNames, in.byte());
    uint8_t choice = in.byte();
    // Choices from 224 upward read a raw 32-bit HRESULT. Lower choices pick one of the seven
    // codes.
    HRESULT status = choice < 224 ? Pick(kStatuses, choice) : static_cast<HRESULT>(in.u32());
    if (target) target->status[method] = status;
  }

  void onLauncherText(Input& in) {
    FakeLauncher* target = launcher(in);
    // Both the flag and the text are read even when there is no target, so the bytes consumed stay
    // the same.
    bool hello = in.byte() & 1;
    std::optional<std::u16string> text = LauncherText(in);
    if (target) (hello ? target->helloText : target->installHostText) = std::move(text);
  }

  void onTraceListener(Input& in) { SetDebugTraceListener((in.byte() & 1) ? ReadTraceLine : nullptr); }

  void onReinitialize(Input& in) {
    // Shutdown and initialize must both succeed even while instances, held objects and launchers
    // are still live.
    FUZZ_CHECK(ModuleShutdown() == NPERR_NO_ERROR);
    FUZZ_CHECK(ModuleInitialize(browser_.table()) == NPERR_NO_ERROR);
  }

  void onInstallLauncher(Input& in) {
    // Uninstalled only when nothing holds one of its launchers, as an uninstaller would.
    if (!registration_) {
      registration_ = std::make_unique<FakeLauncherRegistration>();
    } else if (launchersReleased()) {
      registration_.reset();
    }
  }

  void onOtherCallbacks(Input& in) {
    NPPluginFuncs funcs;
    std::memset(&funcs, 0, sizeof funcs);
    // The entry points are fetched again on every call, so this also runs after a
    // reinitialization.
    FUZZ_CHECK(ModuleGetEntryPoints(&funcs) == NPERR_NO_ERROR);
    NPP instance = slot(in);
    // A null window must be accepted, and an event must report itself as unhandled.
    FUZZ_CHECK(funcs.setwindow(instance, nullptr) == NPERR_NO_ERROR);
    FUZZ_CHECK(funcs.event(instance, nullptr) == 0);
    char mimeType[] = "application/x-vnd-tovask-launcher";
    uint16_t streamType = 0xA5A5;
    // Streams must be refused, and the stream type must be left at its 0xA5A5 sentinel.
    FUZZ_CHECK(funcs.newstream(instance, mimeType, nullptr, 0, &streamType) == NPERR_GENERIC_ERROR);
    FUZZ_CHECK(streamType == 0xA5A5);
    FUZZ_CHECK(ModuleGetMIMEDescription() != nullptr);
  }

  void invoke(Input& in) {
    // Every operand is read before the null-object return, so the state never changes how many
    // bytes an operation consumes.
    NPObject* object = heldObject(in);
    NPIdentifier method = name(in);
    Arguments args;
    uint8_t shape = in.byte();
    const NPVariant* argv = nullptr;
    uint32_t argc = 0;
    // Below 240, the operation passes zero to four real arguments.
    if (shape < 240) {
      for (int n = shape % 5; n > 0; --n) args.add(in, held_);
      argv = args.data();
      argc = args.size();
    } else {
      argc = in.u32();  // a count with no array behind it
    }
    // Only when the low four bits are all zero (one choice in 16) is no result pointer passed.
    bool withResult = (in.byte() & 15) != 0;
    if (!object) return;
    bool bound = objList.find(object) != nullptr;
    size_t exceptions = browser_.exceptions().size();
    // A sentinel that shows whether the callee wrote to the result.
    NPVariant result = FakeBrowser::int32Value(0x5EED);
    bool answered = object->_class->invoke(object, method, argv, argc, withResult ? &result : nullptr);
    if (!answered) {
      // No value: a script exception, and the result left as it was.
      FUZZ_CHECK(browser_.exceptions().size() == exceptions + 1);
      FUZZ_CHECK(result.type == NPVariantType_Int32 && result.value.intValue == 0x5EED);
      return;
    }
    // An answer needs a place to put it, so a call without a result pointer must go down the
    // exception path.
    FUZZ_CHECK(withResult);
    FUZZ_CHECK(result.type == NPVariantType_Int32 || result.type == NPVariantType_String);
    // An object whose instance record is gone must answer the integer -1.
    if (!bound) FUZZ_CHECK(result.type == NPVariantType_Int32 && result.value.intValue == -1);
    if (result.type == NPVariantType_String) {
      const NPString& text = result.value.stringValue;
      // The length must be strictly below the capacity, leaving room for the terminator checked
      // next.
      FUZZ_CHECK(text.UTF8Characters && text.UTF8Length < kLauncherMessageCapacity);
      FUZZ_CHECK(text.UTF8Characters[text.UTF8Length] == '\0');
      // strlen matching the length rules out embedded NUL bytes.
      FUZZ_CHECK(std::strlen(text.UTF8Characters) == text.UTF8Length);
      FUZZ_CHECK(ValidUtf8(text.UTF8Characters, text.UTF8Length));
    }
    // Released through the browser so the fake can match the string against its allocation counts.
    browser_.releaseVariant(&result);
  }

  void otherEntry(Input& in) {
    NPObject* object = heldObject(in);
    uint8_t entry = in.byte();
    NPIdentifier identifier = name(in);
    Arguments args;
    // Bits 4 and 5 of the entry byte give zero to three arguments, the low two bits pick the entry
    // point, and bit 6 asks for a result.
    for (int n = entry >> 4 & 3; n > 0; --n) args.add(in, held_);
    if (!object) return;
    NPClass* npClass = object->_class;
    NPVariant result = FakeBrowser::int32Value(0x5EED);
    switch (entry % 4) {
      case 0: {
        bool withResult = entry & 0x40;
        bool answered = npClass->invokeDefault(object, args.data(), args.size(), withResult ? &result : nullptr);
        FUZZ_CHECK(answered == withResult);
        // With a result pointer the default call must answer 42. Without one it must return false
        // and leave the sentinel in place.
        FUZZ_CHECK(result.type == NPVariantType_Int32 && result.value.intValue == (withResult ? 42 : 0x5EED));
        break;
      }
      // Every identifier must count as a method, including null and integer identifiers.
      case 1: FUZZ_CHECK(npClass->hasMethod(object, identifier)); break;
      case 2: FUZZ_CHECK(!npClass->hasProperty(object, identifier)); break;
      default:
        // No property can be read, and the result must stay at the sentinel.
        FUZZ_CHECK(!npClass->getProperty(object, identifier, &result));
        FUZZ_CHECK(result.type == NPVariantType_Int32 && result.value.intValue == 0x5EED);
        break;
    }
  }

  // Everything the page and the browser still hold is given back; then nothing
  // may remain: no record, no launcher reference, no browser object,
  // allocation or identifier text, no BSTR, no apartment entry.
  void finish() {
    // Failures and faults are cleared first, so the cleanup below is not itself made to fail.
    SetDebugTraceListener(nullptr);
    standin::ClearServiceFailures();
    for (FaultPoint point : kFaultPoints) SetFaultInjected(point, false);
    for (NPP instance : slots_) {
      // Destroy is repeated until it stops succeeding, so every record for a slot is removed, and
      // the null slot is tried as well.
      while (NPP_Destroy(instance, nullptr) == NPERR_NO_ERROR) {
      }
    }
    // Page references are given back only after the instances are destroyed.
    for (NPObject* object : held_) browser_.releaseObject(object);
    held_.clear();
    FUZZ_CHECK(objList.size() == 0);
    FUZZ_CHECK(launchersReleased());
    std::string imbalance = browser_.imbalance();
    // Printed before the trap so the finding names which count is off.
    if (!imbalance.empty()) std::fprintf(stderr, "module_fuzzer: browser imbalance: %s\n", imbalance.c_str());
    FUZZ_CHECK(imbalance.empty());
    FUZZ_CHECK(standin::LiveBstrCount() == bstrsAtStart_);
    // The registration is dropped before module shutdown. After shutdown, COM must be
    // uninitialized and the apartment left.
    registration_.reset();
    FUZZ_CHECK(ModuleShutdown() == NPERR_NO_ERROR);
    FUZZ_CHECK(!IsComInitialized() && !ApartmentEntered());
  }

  FakeBrowser browser_;
  // Null while the launcher is uninstalled.
  std::unique_ptr<FakeLauncherRegistration> registration_;
  std::vector<NPP> slots_;
  std::vector<NPObject*> held_;  // one page reference each
  // The live BSTR count at construction time.
  long bstrsAtStart_;

 public:
  // One action per Op, in the Op enum's order.
  static const Action kActions[];
};

// The order must match Op by hand. The assertion below checks only the count.
const Action Session::kActions[] = {
    &Session::onNew,               // kNew
    &Session::onDestroy,           // kDestroy
    &Session::onGetValue,          // kGetValue
    &Session::onReleaseHeld,       // kReleaseHeld
    &Session::invoke,              // kInvoke
    &Session::otherEntry,          // kOtherEntry
    &Session::onSetHost,           // kSetHost
    &Session::onSetNonStringHost,  // kSetNonStringHost
    &Session::onBrowserFailing,    // kBrowserFailing
    &Session::onRemoveService,     // kRemoveService
    &Session::onModuleFault,       // kModuleFault
    &Session::onPlatformFault,     // kPlatformFault
    &Session::onLauncherStatus,    // kLauncherStatus
    &Session::onLauncherText,      // kLauncherText
    &Session::onTraceListener,     // kTraceListener
    &Session::onReinitialize,      // kReinitialize
    &Session::onInstallLauncher,   // kInstallLauncher
    &Session::onOtherCallbacks,    // kOtherCallbacks
    &Session::onSetOrigin,         // kSetOrigin
};
static_assert(sizeof(Session::kActions) / sizeof(Session::kActions[0]) == kOpCount, "one action per Op");

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Only the fake launcher: no launcher library registered on this machine may load.
  setenv("COMSTANDIN_REGISTRY", "/dev/null/none", 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in(data, size);
  // A fresh Session per input: the constructor initializes the module and run ends with finish,
  // which shuts it down again.
  Session session;
  session.run(in);
  return 0;
}
