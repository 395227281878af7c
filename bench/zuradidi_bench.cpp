// What the module adds to a script call, next to the least work the same call
// needs; registry lookups as instances accumulate; the cost of a trace line.
// Prints every measurement, then a table against the goals. Never fails: the
// goals are for reading, not for asserting.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "common/debug_trace.h"
#include "launcher/adapters.h"
#include "plugin/instance_lifecycle.h"
#include "plugin/module_entry.h"
#include "registry/instance_registry.h"
#include "script/script_methods.h"
#include "script/scriptable_object.h"
#include "tests/support/fake_browser.h"
#include "tests/support/fake_launcher.h"

namespace {

// The launcher records every call; clearing now and then keeps its record from
// growing without end, at the same cost on both sides of a comparison.
constexpr size_t kCallsKept = 1024;

// An initialised module in a fake browser on the product site, with one bound
// instance, its scriptable object as page script holds it, and its launcher.
class Page {
 public:
  Page() {
    ModuleInitialize(browser.table());
    registration = std::make_unique<FakeLauncherRegistration>();
    instance = browser.newInstance();
    char mimeType[] = "application/x-vnd-tovask-launcher";
    if (NPP_New(mimeType, instance, 1, 0, nullptr, nullptr, nullptr) != NPERR_NO_ERROR ||
        NPP_GetValue(instance, NPPVpluginScriptableNPObject, &object) != NPERR_NO_ERROR ||
        registration->created().empty()) {
      std::fprintf(stderr, "zuradidi_bench: the module did not bind an instance\n");
      std::exit(1);
    }
    launcher = registration->created()[0].get();
  }
  ~Page() {
    NPP_Destroy(instance, nullptr);
    browser.releaseObject(object);
    registration.reset();
    ModuleShutdown();
  }

  FakeBrowser browser;
  std::unique_ptr<FakeLauncherRegistration> registration;
  NPP instance = nullptr;
  NPObject* object = nullptr;
  FakeLauncher* launcher = nullptr;
};

struct Method {
  const char* name;
  std::vector<std::string> args;  // the script's string arguments
  // The adapter called directly, with the texts the script passes.
  int32_t (*adapter)(ITovaskLauncher* launcher, LauncherMessage& text);
};

const Method kMethods[] = {
    {"HelloWorld", {}, [](ITovaskLauncher* l, LauncherMessage&) { return TovaskAdapterHelloWorld(l); }},
    {"Hello", {}, [](ITovaskLauncher* l, LauncherMessage& text) { return TovaskAdapterHello(l, text); }},
    {"StartGame",
     {"game", "\xC3\xA9t\xC3\xA9"},
     [](ITovaskLauncher* l, LauncherMessage&) { return TovaskAdapterStartGame(l, "game", "\xC3\xA9t\xC3\xA9"); }},
    {"Get_InstallHost",
     {},
     [](ITovaskLauncher* l, LauncherMessage& text) { return TovaskAdapterGet_InstallHost(l, text); }},
    {"Update", {}, [](ITovaskLauncher* l, LauncherMessage&) { return TovaskAdapterUpdate(l); }},
    {"Put_AuthenticationTicket",
     {"ticket"},
     [](ITovaskLauncher* l, LauncherMessage&) { return TovaskAdapterPut_AuthenticationTicket(l, "ticket"); }},
};

// The whole path: the class's invoke with the browser's identifier, the name
// lookup, the registry, the argument copies, the adapter, the launcher, and
// the browser freeing a text result.
void InvokeFullPath(benchmark::State& state, const Method& method) {
  Page page;
  NPIdentifier name = page.browser.identifier(method.name);
  std::vector<NPVariant> args;
  for (const std::string& text : method.args) args.push_back(FakeBrowser::stringValue(text));
  for (auto _ : state) {
    NPVariant result;
    bool answered = page.object->_class->invoke(page.object, name, args.empty() ? nullptr : args.data(),
                                                static_cast<uint32_t>(args.size()), &result);
    benchmark::DoNotOptimize(answered);
    benchmark::DoNotOptimize(result);
    page.browser.releaseVariant(&result);
    if (page.launcher->calls.size() >= kCallsKept) page.launcher->calls.clear();
  }
}

// The least such a call needs: the name compared once, the adapter called
// directly on the same launcher.
void InvokeLeastWork(benchmark::State& state, const Method& method) {
  Page page;
  std::string name = method.name;  // a text of its own, as a browser's identifier text would be
  LauncherMessage text;
  for (auto _ : state) {
    const char* candidate = name.c_str();
    benchmark::DoNotOptimize(candidate);
    int32_t status = std::strcmp(candidate, method.name) == 0 ? method.adapter(page.launcher, text) : -1;
    benchmark::DoNotOptimize(status);
    benchmark::DoNotOptimize(text);
    if (page.launcher->calls.size() >= kCallsKept) page.launcher->calls.clear();
  }
}

// What each invoke pays the browser to learn the method's name: the identifier's
// text asked for and given back. Part of the full path, not of the least work.
void IdentifierText(benchmark::State& state) {
  Page page;
  NPIdentifier name = page.browser.identifier("HelloWorld");
  NPNetscapeFuncs* browser = page.browser.table();
  for (auto _ : state) {
    NPUTF8* text = browser->utf8fromidentifier(name);
    benchmark::DoNotOptimize(text);
    browser->memfree(text);
  }
}

// The part of each full path that finds the handler by the name's text, read
// afresh on every call; the first method in the table and the last cost alike.
void MethodLookup(benchmark::State& state, const Method& method) {
  std::string name = method.name;  // a text of its own, as a browser's identifier text would be
  for (auto _ : state) {
    const char* text = name.c_str();
    benchmark::DoNotOptimize(text);
    ScriptMethodHandler handler = FindScriptMethod(text);
    benchmark::DoNotOptimize(handler);
  }
}

// The newest instance is found last, so it is the longest lookup.
void RegistryFind(benchmark::State& state, int instances) {
  InstanceList list;
  std::vector<std::unique_ptr<NP_TOVASK_INSTANCE>> records;
  for (int i = 0; i < instances; ++i) {
    // Each record in its own allocation, as NPP_New makes them.
    records.push_back(std::make_unique<NP_TOVASK_INSTANCE>());
    records.back()->instance = reinterpret_cast<NPP>(records.back().get());
    records.back()->so = reinterpret_cast<NPObject*>(reinterpret_cast<char*>(records.back().get()) + 1);
    records.back()->launcher = reinterpret_cast<ITovaskLauncher*>(reinterpret_cast<char*>(records.back().get()) + 2);
    list.add(records.back().get());
  }
  NPObject* newest = records.back()->so;
  for (auto _ : state) {
    benchmark::DoNotOptimize(newest);
    ITovaskLauncher* found = list.find(newest);
    benchmark::DoNotOptimize(found);
  }
  for (auto& record : records) list.remove(record->instance);
}

volatile char traceSink;
void Listener(const char* line) { traceSink = line[0]; }

// One of the module's longer lines, with the arguments it really formats.
void TraceLine(benchmark::State& state, bool listening) {
  DebugTraceListener previous = SetDebugTraceListener(listening ? Listener : nullptr);
  char line[256];
  void* instance = &line;
  void* record = &state;
  for (auto _ : state) {
    benchmark::DoNotOptimize(instance);
    DebugTraceFormat(line, sizeof line,
                     "zuradidi: getvalue - scriptable object : NPP instance=%p objList.find(instance)=%p\n", instance,
                     record);
    benchmark::ClobberMemory();
  }
  SetDebugTraceListener(previous);
}

// Keeps each measurement's CPU time (the median when repeated) for the final
// table; wall time stretches whenever the machine is shared.
class Collector : public benchmark::ConsoleReporter {
 public:
  // Colour only on a terminal, so that saved output stays plain text.
  Collector() : ConsoleReporter(isatty(fileno(stdout)) ? OO_Defaults : OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
      nanoseconds[run.run_name.function_name] = run.GetAdjustedCPUTime();
    }
  }
  const double* find(const std::string& name) const {
    auto found = nanoseconds.find(name);
    return found == nanoseconds.end() ? nullptr : &found->second;
  }

 private:
  std::map<std::string, double> nanoseconds;
};

void PrintSummary(const Collector& results) {
  bool heading = false;
  for (const Method& method : kMethods) {
    const double* full = results.find(std::string("invoke/") + method.name + "/full");
    const double* least = results.find(std::string("invoke/") + method.name + "/least");
    if (!full || !least) continue;
    if (!heading) {
      std::printf("\nInvoke, full path against least work (goal: ratio <= 1.25)\n");
      std::printf("  %-26s %12s %12s %8s\n", "method", "full ns", "least ns", "ratio");
      heading = true;
    }
    double ratio = *full / *least;
    std::printf("  %-26s %12.1f %12.1f %8.2f  %s\n", method.name, *full, *least, ratio,
                ratio <= 1.25 ? "met" : "not met");
  }
  if (const double* text = results.find("browser/identifier_text"))
    std::printf("  of each full path: %.1f ns in the browser for the name's text\n", *text);
  heading = false;
  for (const Method& method : kMethods) {
    const double* lookup = results.find(std::string("method_lookup/") + method.name);
    if (!lookup) continue;
    if (!heading) {
      std::printf("  of each full path, the module finding the handler by the name's text:\n");
      heading = true;
    }
    std::printf("    %-26s %8.1f ns\n", method.name, *lookup);
  }
  const double* one = results.find("registry_find/1");
  heading = false;
  for (int n : {1, 8, 64, 1024}) {
    const double* time = results.find("registry_find/" + std::to_string(n));
    if (!time) continue;
    if (!heading) {
      std::printf("\nRegistry find by object, newest of N (goal: N=64 within 1.5x of N=1)\n");
      heading = true;
    }
    std::printf("  N=%-5d %10.1f ns", n, *time);
    if (one) std::printf("  %6.2fx of N=1", *time / *one);
    if (one && n == 64) std::printf("  %s", *time / *one <= 1.5 ? "met" : "not met");
    std::printf("\n");
  }
  const double* silent = results.find("trace_line/silent");
  const double* listening = results.find("trace_line/listening");
  if (silent && listening) {
    std::printf("\nTrace line (goal: no formatting when nothing listens)\n");
    std::printf("  silent %.1f ns, listening %.1f ns: silent costs %.1f%% of a formatted line\n", *silent, *listening,
                100.0 * *silent / *listening);
  }
}

}  // namespace

int main(int argc, char** argv) {
  for (const Method& method : kMethods) {
    benchmark::RegisterBenchmark((std::string("invoke/") + method.name + "/full").c_str(), InvokeFullPath, method);
    benchmark::RegisterBenchmark((std::string("invoke/") + method.name + "/least").c_str(), InvokeLeastWork, method);
  }
  for (const Method& method : kMethods)
    benchmark::RegisterBenchmark((std::string("method_lookup/") + method.name).c_str(), MethodLookup, method);
  benchmark::RegisterBenchmark("browser/identifier_text", IdentifierText);
  for (int n : {1, 8, 64, 1024})
    benchmark::RegisterBenchmark(("registry_find/" + std::to_string(n)).c_str(), RegistryFind, n);
  benchmark::RegisterBenchmark("trace_line/silent", TraceLine, false);
  benchmark::RegisterBenchmark("trace_line/listening", TraceLine, true);

  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  Collector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);
  benchmark::Shutdown();
  PrintSummary(collector);
  return 0;
}
