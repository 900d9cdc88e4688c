// Every export, run again and again with the library's own memory running
// out: the 1st, 2nd, 3rd ... allocation the export makes (on the calling
// thread) throws std::bad_alloc, until a run makes no failing allocation
// (the sweep's end).
//
// After a run in which an allocation failed: no exception left the export;
// it answered 0 (or nothing); the caller's runtime handles are exactly as
// they were; the registries, read back through the exports, hold what they
// held before (or, for the two exports that store step by step, what some
// first steps store), so nothing stored before is lost; and another thread
// can use every registry at once (its lock was left). After the run that
// completes, the export did its whole work.
//
// The library's core is linked into this program, so that the program's
// replaced allocation functions (support/allocation_control.h) are the
// library's on every platform; a DLL with its own static C++ runtime would
// never reach them.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "caller_handles.h"
#include "export_table.h"
#include "hashes/hash_registry.h"
#include "platform/thread_slot.h"
#include "registry_snapshot.h"
#include "sets/set_registry.h"
#include "standin_image.h"
#include "support/allocation_control.h"
#include "support/reliability_log.h"
#include "support/standin_runtime.h"

namespace dorvaneu_test {
namespace {

using Strings = std::vector<std::string>;

// A run failing an allocation beyond this is a runaway.
constexpr long kLongestSweep = 400;
constexpr int32_t kNoAnswer = -1;

// Names, strings, keys and items beyond any short-string buffer, so that
// copying one needs memory.
const std::string kSet = "memory.set with a name beyond any short buffer";
const std::string kMissingSet = "memory.set that does not exist yet, long name";
const std::string kHash = "memory.hash with a name beyond any short buffer";
const std::string kMissingHash = "memory.hash that does not exist yet, long name";
const std::string kMutex = "memory.mutex with a name beyond any short buffer";
const std::string kNewMutex = "memory.mutex that does not exist yet, long name";
const std::string kLong(48, 'L');
const std::string kOtherLong(48, 'O');
// Longer than an item copied without the heap, NULs and high bytes in it.
const std::string kLongItem = [] {
  std::string item(400, '\0');
  for (size_t i = 0; i < item.size(); ++i) {
    item[i] = static_cast<char>(i % 7 == 0 ? 0 : 0x80 + i % 91);
  }
  return item;
}();

// A string inserted into a set, keeping the set's byte order.
void addString(RegistryState& state, const std::string& set, const std::string& string) {
  Strings& strings = state.sets[set];
  auto position = std::lower_bound(strings.begin(), strings.end(), string);
  if (position == strings.end() || *position != string) strings.insert(position, string);
}

// What one run needs: the caller's handles and what the registry may hold
// afterwards.
struct MemoryCase {
  explicit MemoryCase(const ExportCalls& exports) : call(exports) {}
  ~MemoryCase() {
    freeCallerString(string);
    freeCallerStringArray(first);
    freeCallerStringArray(second);
    freeCallerU32Array(numbers);
  }

  RegistryState snapshot() { return readRegistry(call, watched); }
  // The registry as it is now: what a failed run must leave.
  void start() { steps = {snapshot()}; }
  // The state after one more step of the export's work.
  RegistryState& then() {
    steps.push_back(steps.back());
    return steps.back();
  }

  const ExportCalls& call;
  StandinRuntime& runtime = StandinRuntime::instance();
  WatchedNames watched;
  // steps.front(): before the run; steps.back(): after a complete run.
  std::vector<RegistryState> steps;
  // The export stores step by step (not atomically): a failure may leave
  // any of the steps before the last.
  bool stepwise = false;

  HostStringHandle string = nullptr;
  HostStringArrayHandle first = nullptr;
  HostStringArrayHandle second = nullptr;
  HostU32ArrayHandle numbers = nullptr;
};

struct MemoryScenario {
  const char* label;
  const char* area;
  // Fills the registry, tells the case the steps, builds the caller's handles.
  void (*prepare)(MemoryCase&);
  // The one export call under test; must not allocate itself.
  int32_t (*run)(MemoryCase&);
  int32_t answer;  // after a complete run; kNoAnswer for an export that answers nothing
  // What a complete run delivered into the caller's handles (may be null).
  void (*delivered)(MemoryCase&);
  // Undoes a setting the run made (may be null).
  void (*restore)(MemoryCase&);
};

void PrintTo(const MemoryScenario& scenario, std::ostream* out) { *out << scenario.label; }

// ---- Registry contents -------------------------------------------------------

const Strings kSetStrings{kLong, "short", std::string("b\0inary", 7)};

void fillSets(MemoryCase& c) {
  c.watched.sets = {kSet, kMissingSet};
  HostStringArrayHandle strings = c.runtime.newStringArray(kSetStrings);
  c.call(&ExportTable::vexuInsertStringsIntoSet, kSet.c_str(), &strings);
  c.runtime.freeStringArray(strings);
  c.call(&ExportTable::vexuInsertU32IntoSet, kSet.c_str(), 4000000000u);
}

void fillHashes(MemoryCase& c) {
  HostStringArrayHandle keys = c.runtime.newStringArray({kLong, "short", ""});
  HostStringArrayHandle items = c.runtime.newStringArray({kLongItem, "", "x"});
  c.call(&ExportTable::vexuInsertItemsIntoHash, kHash.c_str(), &keys, &items);
  c.runtime.freeStringArray(keys);
  c.runtime.freeStringArray(items);
  HostStringHandle item = c.runtime.newString("other item");
  c.call(&ExportTable::vexuInsertItemIntoHash, "memory.other hash, long enough name", "k", item);
  c.runtime.free(item);
}

void fillMutexes(MemoryCase& c) {
  c.watched.mutexes = {kMutex, kNewMutex};
  c.call(&ExportTable::vexuMutexCreate, kMutex.c_str());
  c.call(&ExportTable::vexuMutexRelease, kMutex.c_str());  // count 2
}

// Every family's content: whatever an export does, the others must keep.
void fillAll(MemoryCase& c) {
  fillSets(c);
  fillHashes(c);
  fillMutexes(c);
}

// ---- The table ---------------------------------------------------------------

const char kSetsArea[] = "sets: library memory runs out";
const char kHashesArea[] = "hashes: library memory runs out";
const char kMutexesArea[] = "mutexes: library memory runs out";
const char kTraceArea[] = "trace and binding: library memory runs out";

const MemoryScenario kScenarios[] = {
    // Plain set exports.
    {"InsertStringIntoSet_into_a_missing_set", kSetsArea,
     [](MemoryCase& c) {
       fillAll(c);
       c.start();
       addString(c.then(), kMissingSet, kLong);
     },
     [](MemoryCase& c) {
       c.call(&ExportTable::vexuInsertStringIntoSet, kMissingSet.c_str(), kLong.c_str());
       return kNoAnswer;
     },
     kNoAnswer, nullptr, nullptr},
    {"InsertStringIntoSet_new_string", kSetsArea,
     [](MemoryCase& c) {
       fillAll(c);
       c.start();
       addString(c.then(), kSet, kOtherLong);
     },
     [](MemoryCase& c) {
       c.call(&ExportTable::vexuInsertStringIntoSet, kSet.c_str(), kOtherLong.c_str());
       return kNoAnswer;
     },
     kNoAnswer, nullptr, nullptr},
    {"InsertStringIntoSet_string_present", kSetsArea,
     [](MemoryCase& c) {
       fillAll(c);
       c.start();
       c.then();
     },
     [](MemoryCase& c) {
       c.call(&ExportTable::vexuInsertStringIntoSet, kSet.c_str(), kLong.c_str());
       return kNoAnswer;
     },
     kNoAnswer, nullptr, nullptr},
    {"InsertU32IntoSet_into_a_missing_set", kSetsArea,
     [](MemoryCase& c) {
       fillAll(c);
       c.start();
       addString(c.then(), kMissingSet, "4294967295");
     },
     [](MemoryCase& c) {
       c.call(&ExportTable::vexuInsertU32IntoSet, kMissingSet.c_str(), 4294967295u);
       return kNoAnswer;
     },
     kNoAnswer, nullptr, nullptr},
    {"RemoveStringFromSet", kSetsArea,
     [](MemoryCase& c) {
       fillAll(c);
       c.start();
       Strings& strings = c.then().sets[kSet];
       strings.erase(std::find(strings.begin(), strings.end(), kLong));
     },
     [](MemoryCase& c) {
       c.call(&ExportTable::vexuRemoveStringFromSet, kSet.c_str(), kLong.c_str());
       return kNoAnswer;
     },
     kNoAnswer, nullptr, nullptr},
    {"RemoveU32FromSet", kSetsArea,
     [](MemoryCase& c) {
       fillAll(c);
       c.start();
       Strings& strings = c.then().sets[kSet];
       strings.erase(std::find(strings.begin(), strings.end(), "4000000000"));
     },
     [](MemoryCase& c) {
       c.call(&ExportTable::vexuRemoveU32FromSet, kSet.c_str(), 4000000000u);
       return kNoAnswer;
     },
     kNoAnswer, nullptr, nullptr},
    {"StringExistsInSet", kSetsArea,
     [](MemoryCase& c) {
       fillAll(c);
       c.start();
       c.then();
     },
     [](MemoryCase& c) {
       return c.call(&ExportTable::vexuStringExistsInSet, kSet.c_str(), kLong.c_str());
     },
     1, nullptr, nullptr},
    {"U32ExistsInSet", kSetsArea,
     [](MemoryCase& c) {
       fillAll(c);
       c.start();
       c.then();
     },
     [](MemoryCase& c) {
       return c.call(&ExportTable::vexuU32ExistsInSet, kSet.c_str(), 4000000000u);
     },
     1, nullptr, nullptr},
    {"DeleteSet", kSetsArea,
     [](MemoryCase& c) {
       fillAll(c);
       c.start();
       c.then().sets.erase(kSet);
     },
     [](MemoryCase& c) {
       c.call(&ExportTable::vexuDeleteSet, kSet.c_str());
       return kNoAnswer;
     },
     kNoAnswer, nullptr, nullptr},
    // Sets on runtime data.
    {"CreateSet_chosen_name", kSetsArea,
     [](MemoryCase& c) {
       fillAll(c);
       c.start();
       c.then().sets[kMissingSet] = {};
       c.string = c.runtime.newString(kMissingSet);
     },
     [](MemoryCase& c) { return c.call(&ExportTable::vexuCreateSet, c.string); }, 1,
     [](MemoryCase& c) { EXPECT_EQ(c.runtime.stringBytes(c.string), kMissingSet); }, nullptr},
    {"CreateSet_generated_name", kSetsArea,
     [](MemoryCase& c) {
       fillAll(c);
       // A counter whose name needs memory of its own: "~snarvSet~-2147483648".
       nDORVANE100::gSetRegistry.setNameCounter(2147483648u);
       c.watched.sets.push_back("~snarvSet~-2147483648");
       c.start();
       c.then().sets["~snarvSet~-2147483648"] = {};
       c.string = c.runtime.newString("");
     },
     [](MemoryCase& c) { return c.call(&ExportTable::vexuCreateSet, c.string); }, 1,
     [](MemoryCase& c) { EXPECT_EQ(c.runtime.stringBytes(c.string), "~snarvSet~-2147483648"); },
     nullptr},
    {"InsertStringsIntoSet_existing_set", kSetsArea,
     [](MemoryCase& c) {
       fillAll(c);
       c.start();
       c.stepwise = true;  // one registry operation per string
       const Strings added{kOtherLong, std::string(60, 'A'), kLong, std::string("n\0ul", 4)};
       for (const std::string& string : added) addString(c.then(), kSet, string);
       c.first = c.runtime.newStringArray(added);
     },
     [](MemoryCase& c) {
       c.call(&ExportTable::vexuInsertStringsIntoSet, kSet.c_str(), &c.first);
       return kNoAnswer;
     },
     kNoAnswer, nullptr, nullptr},
    {"InsertStringsIntoSet_missing_set", kSetsArea,
     [](MemoryCase& c) {
       fillAll(c);
       c.start();
       c.stepwise = true;
       const Strings added{kOtherLong, std::string(60, 'A')};
       for (const std::string& string : added) addString(c.then(), kMissingSet, string);
       c.first = c.runtime.newStringArray(added);
     },
     [](MemoryCase& c) {
       c.call(&ExportTable::vexuInsertStringsIntoSet, kMissingSet.c_str(), &c.first);
       return kNoAnswer;
     },
     kNoAnswer, nullptr, nullptr},
    {"GetStringsFromSet_replacing_an_old_array", kSetsArea,
     [](MemoryCase& c) {
       fillAll(c);
       c.start();
       c.then();
       c.first = c.runtime.newStringArray({"old 1", "old 2"});
     },
     [](MemoryCase& c) {
       c.call(&ExportTable::vexuGetStringsFromSet, kSet.c_str(), &c.first);
       return kNoAnswer;
     },
     kNoAnswer,
     [](MemoryCase& c) {
       EXPECT_EQ(c.runtime.arrayStrings(c.first),
                 (Strings{"4000000000", kLong, std::string("b\0inary", 7), "short"}));
     },
     nullptr},
    {"GetU32sFromSet_into_null", kSetsArea,
     [](MemoryCase& c) {
       fillAll(c);
       c.start();
       c.then();
     },
     [](MemoryCase& c) {
       c.call(&ExportTable::vexuGetU32sFromSet, kSet.c_str(), &c.numbers);
       return kNoAnswer;
     },
     kNoAnswer,
     [](MemoryCase& c) {
       EXPECT_EQ(c.runtime.u32s(c.numbers), (std::vector<uint32_t>{4000000000u, 0, 0, 0}));
     },
     nullptr},

    // Hashes.
    {"CreateHash_chosen_name", kHashesArea,
     [](MemoryCase& c) {
       fillAll(c);
       c.start();
       c.then().hashes[kMissingHash] = {};
       c.string = c.runtime.newString(kMissingHash);
     },
     [](MemoryCase& c) { return c.call(&ExportTable::vexuCreateHash, c.string); }, 1,
     [](MemoryCase& c) { EXPECT_EQ(c.runtime.stringBytes(c.string), kMissingHash); }, nullptr},
    {"CreateHash_generated_name", kHashesArea,
     [](MemoryCase& c) {
       fillAll(c);
       // "~snarv~-2147483648" needs memory of its own.
       nDORVANE100::gHashRegistry.setNameCounter(2147483648u);
       c.start();
       c.then().hashes["~snarv~-2147483648"] = {};
       c.string = c.runtime.newString("");
     },
     [](MemoryCase& c) { return c.call(&ExportTable::vexuCreateHash, c.string); }, 1,
     [](MemoryCase& c) { EXPECT_EQ(c.runtime.stringBytes(c.string), "~snarv~-2147483648"); },
     nullptr},
    {"DeleteHash", kHashesArea,
     [](MemoryCase& c) {
       fillAll(c);
       c.start();
       c.then().hashes.erase(kHash);
     },
     [](MemoryCase& c) {
       c.call(&ExportTable::vexuDeleteHash, kHash.c_str());
       return kNoAnswer;
     },
     kNoAnswer, nullptr, nullptr},
    {"InsertItemIntoHash_new_key", kHashesArea,
     [](MemoryCase& c) {
       fillAll(c);
       c.start();
       c.then().hashes[kHash][kOtherLong] = kLongItem;
       c.string = c.runtime.newString(kLongItem);
     },
     [](MemoryCase& c) {
       c.call(&ExportTable::vexuInsertItemIntoHash, kHash.c_str(), kOtherLong.c_str(), c.string);
       return kNoAnswer;
     },
     kNoAnswer, nullptr, nullptr},
    {"InsertItemIntoHash_replacing_with_a_longer_item", kHashesArea,
     [](MemoryCase& c) {
       fillAll(c);
       c.start();
       c.then().hashes[kHash]["short"] = kLongItem + kLongItem;
       c.string = c.runtime.newString(kLongItem + kLongItem);
     },
     [](MemoryCase& c) {
       c.call(&ExportTable::vexuInsertItemIntoHash, kHash.c_str(), "short", c.string);
       return kNoAnswer;
     },
     kNoAnswer, nullptr, nullptr},
    {"InsertItemIntoHash_into_a_missing_hash", kHashesArea,
     [](MemoryCase& c) {
       fillAll(c);
       c.start();
       c.then().hashes[kMissingHash][kLong] = kLongItem;
       c.string = c.runtime.newString(kLongItem);
     },
     [](MemoryCase& c) {
       c.call(&ExportTable::vexuInsertItemIntoHash, kMissingHash.c_str(), kLong.c_str(), c.string);
       return kNoAnswer;
     },
     kNoAnswer, nullptr, nullptr},
    {"InsertItemsIntoHash_existing_hash", kHashesArea,
     [](MemoryCase& c) {
       fillAll(c);
       c.start();
       // Pairs already stored into an existing hash stay when a later one
       // runs out of memory.
       c.stepwise = true;
       const Strings keys{kOtherLong, "short", std::string(70, 'K')};
       const Strings items{kLongItem, kLong, std::string("\0", 1)};
       for (size_t i = 0; i < keys.size(); ++i) c.then().hashes[kHash][keys[i]] = items[i];
       c.first = c.runtime.newStringArray(keys);
       c.second = c.runtime.newStringArray(items);
     },
     [](MemoryCase& c) {
       c.call(&ExportTable::vexuInsertItemsIntoHash, kHash.c_str(), &c.first, &c.second);
       return kNoAnswer;
     },
     kNoAnswer, nullptr, nullptr},
    {"InsertItemsIntoHash_missing_hash", kHashesArea,
     [](MemoryCase& c) {
       fillAll(c);
       c.start();
       // A new hash enters the registry whole or not at all.
       auto& pairs = c.then().hashes[kMissingHash];
       pairs[kOtherLong] = kLongItem;
       pairs[kLong] = "";
       c.first = c.runtime.newStringArray({kOtherLong, kLong});
       c.second = c.runtime.newStringArray({kLongItem, ""});
     },
     [](MemoryCase& c) {
       c.call(&ExportTable::vexuInsertItemsIntoHash, kMissingHash.c_str(), &c.first, &c.second);
       return kNoAnswer;
     },
     kNoAnswer, nullptr, nullptr},
    {"GetItemFromHash", kHashesArea,
     [](MemoryCase& c) {
       fillAll(c);
       c.start();
       c.then();
       c.string = c.runtime.newString("previous content");
     },
     [](MemoryCase& c) {
       return c.call(&ExportTable::vexuGetItemFromHash, kHash.c_str(), kLong.c_str(), c.string);
     },
     1, [](MemoryCase& c) { EXPECT_EQ(c.runtime.stringBytes(c.string), kLongItem); }, nullptr},
    {"GetItemsFromHash_replacing_old_arrays", kHashesArea,
     [](MemoryCase& c) {
       fillAll(c);
       c.start();
       c.then();
       c.first = c.runtime.newStringArray({"old key"});
       c.second = c.runtime.newStringArray({"old item", "another"});
     },
     [](MemoryCase& c) {
       c.call(&ExportTable::vexuGetItemsFromHash, kHash.c_str(), &c.first, &c.second);
       return kNoAnswer;
     },
     kNoAnswer,
     [](MemoryCase& c) {
       EXPECT_EQ(c.runtime.arrayStrings(c.first), (Strings{"", kLong, "short"}));
       EXPECT_EQ(c.runtime.arrayStrings(c.second), (Strings{"x", kLongItem, ""}));
     },
     nullptr},
    {"DeleteItemFromHash", kHashesArea,
     [](MemoryCase& c) {
       fillAll(c);
       c.start();
       c.then().hashes[kHash].erase(kLong);
     },
     [](MemoryCase& c) {
       return c.call(&ExportTable::vexuDeleteItemFromHash, kHash.c_str(), kLong.c_str());
     },
     1, nullptr, nullptr},
    {"HashKeyExists", kHashesArea,
     [](MemoryCase& c) {
       fillAll(c);
       c.start();
       c.then();
     },
     [](MemoryCase& c) {
       return c.call(&ExportTable::vexuHashKeyExists, kHash.c_str(), kLong.c_str());
     },
     1, nullptr, nullptr},
    {"GetMapNames_replacing_an_old_array", kHashesArea,
     [](MemoryCase& c) {
       fillAll(c);
       c.start();
       c.then();
       c.first = c.runtime.newStringArray({"old"});
     },
     [](MemoryCase& c) {
       c.call(&ExportTable::vexuGetMapNames, &c.first);
       return kNoAnswer;
     },
     kNoAnswer,
     [](MemoryCase& c) {
       EXPECT_EQ(c.runtime.arrayStrings(c.first),
                 (Strings{kHash, "memory.other hash, long enough name"}));
     },
     nullptr},

    // Mutexes.
    {"MutexCreate_new_name", kMutexesArea,
     [](MemoryCase& c) {
       fillAll(c);
       c.start();
       c.then().mutexes[kNewMutex] = 1;
     },
     [](MemoryCase& c) { return c.call(&ExportTable::vexuMutexCreate, kNewMutex.c_str()); }, 1,
     nullptr, nullptr},
    {"MutexCreate_taken_name", kMutexesArea,
     [](MemoryCase& c) {
       fillAll(c);
       c.start();
       c.then();
     },
     [](MemoryCase& c) { return c.call(&ExportTable::vexuMutexCreate, kMutex.c_str()); }, 0,
     nullptr, nullptr},
    {"MutexAcquire", kMutexesArea,
     [](MemoryCase& c) {
       fillAll(c);
       c.start();
       c.then().mutexes[kMutex] = 1;
     },
     [](MemoryCase& c) { return c.call(&ExportTable::vexuMutexAcquire, kMutex.c_str(), 0); }, 1,
     nullptr, nullptr},
    {"MutexRelease", kMutexesArea,
     [](MemoryCase& c) {
       fillAll(c);
       c.start();
       c.then().mutexes[kMutex] = 3;
     },
     [](MemoryCase& c) { return c.call(&ExportTable::vexuMutexRelease, kMutex.c_str()); }, 1,
     nullptr, nullptr},
    {"MutexDestroy", kMutexesArea,
     [](MemoryCase& c) {
       fillAll(c);
       c.start();
       c.then().mutexes.erase(kMutex);
     },
     [](MemoryCase& c) { return c.call(&ExportTable::vexuMutexDestroy, kMutex.c_str()); }, 1,
     nullptr, nullptr},

    // Trace and runtime binding.
    {"Trace", kTraceArea,
     [](MemoryCase& c) {
       fillAll(c);
       c.start();
       c.then();
     },
     [](MemoryCase& c) {
       c.call(&ExportTable::vexuTrace, "library memory sweep: a trace with 100% of its text\n");
       return kNoAnswer;
     },
     kNoAnswer, nullptr, nullptr},
    {"SetZKRTModule", kTraceArea,
     [](MemoryCase& c) {
       fillAll(c);
       c.start();
       c.then();
     },
     [](MemoryCase& c) {
       c.call(&ExportTable::SetZKRTModule, standinModuleHandle());
       return kNoAnswer;
     },
     kNoAnswer, nullptr, [](MemoryCase& c) { c.call(&ExportTable::SetZKRTModule, nullptr); }},
    {"SetZKRTTLSIndex", kTraceArea,
     [](MemoryCase& c) {
       fillAll(c);
       c.start();
       c.then();
     },
     [](MemoryCase& c) {
       c.call(&ExportTable::SetZKRTTLSIndex, nDORVANE100::platform::kNoThreadSlot);
       return kNoAnswer;
     },
     kNoAnswer, nullptr, nullptr},
    {"SetZKRTModuleHook", kTraceArea,
     [](MemoryCase& c) {
       fillAll(c);
       c.start();
       c.then();
     },
     [](MemoryCase& c) {
       c.call(&ExportTable::SetZKRTModuleHook);
       return kNoAnswer;
     },
     kNoAnswer, nullptr, nullptr},
    {"SetZKRTTLSIndexHook", kTraceArea,
     [](MemoryCase& c) {
       fillAll(c);
       c.start();
       c.then();
     },
     [](MemoryCase& c) {
       c.call(&ExportTable::SetZKRTTLSIndexHook);
       return kNoAnswer;
     },
     kNoAnswer, nullptr, nullptr},
};

// Uses every registry from a thread of its own: creating, filling, reading
// and removing a set, a hash and a mutex of its own. A registry whose lock
// the failed export left held would keep this thread waiting (the locks are
// re-entrant, so only another thread can tell); the wait is given up after
// a minute, and the program stops, since that thread can never be joined.
bool everyRegistryServesAnotherThread(const ExportCalls& call) {
  std::promise<bool> served;
  std::future<bool> answer = served.get_future();
  std::thread other([&call, &served] {
    const char* name = "memory.probe from another thread";
    call(&ExportTable::vexuInsertStringIntoSet, name, "probe");
    bool ok = call(&ExportTable::vexuStringExistsInSet, name, "probe") == 1;
    call(&ExportTable::vexuDeleteSet, name);
    call(&ExportTable::vexuInsertItemIntoHash, name, "probe", nullptr);
    ok = ok && call(&ExportTable::vexuHashKeyExists, name, "probe") == 1;
    call(&ExportTable::vexuDeleteHash, name);
    ok = ok && call(&ExportTable::vexuMutexCreate, name) == 1;
    ok = ok && call(&ExportTable::vexuMutexAcquire, name, 0u) == 1;
    ok = ok && call(&ExportTable::vexuMutexDestroy, name) == 1;
    served.set_value(ok);
  });
  if (answer.wait_for(std::chrono::minutes(1)) != std::future_status::ready) {
    std::fprintf(stderr, "a registry lock was left held: another thread waits for it\n");
    std::abort();
  }
  other.join();
  return answer.get();
}

struct CallerHandles {
  StringState string;
  StringArrayState first;
  StringArrayState second;
  U32ArrayState numbers;
  bool operator==(const CallerHandles&) const = default;
};

CallerHandles readCallerHandles(const MemoryCase& c) {
  return {readCallerString(c.string), readCallerStringArray(c.first),
          readCallerStringArray(c.second), readCallerU32Array(c.numbers)};
}

void PrintTo(const CallerHandles& handles, std::ostream* out) {
  *out << "string ";
  PrintTo(handles.string, out);
  *out << ", first ";
  PrintTo(handles.first, out);
  *out << ", second ";
  PrintTo(handles.second, out);
  *out << ", numbers ";
  PrintTo(handles.numbers, out);
}

class LibraryMemorySweep : public StandinTest,
                           public ::testing::WithParamInterface<MemoryScenario> {
 protected:
  static void SetUpTestSuite() { passStandinAllocations(); }

  void TearDown() override {
    clearRegistry(call, WatchedNames{{kSet, kMissingSet}, {kMutex, kNewMutex}});
    StandinTest::TearDown();
  }

  // One run with the allocation after `passing` successful ones failing;
  // `failed` tells whether the export made that many allocations.
  void runOnce(long passing, bool& failed) {
    const MemoryScenario& scenario = GetParam();
    const int64_t liveBefore = runtime.liveHandleCount();
    WatchedNames watched;
    {
      MemoryCase c(call);
      scenario.prepare(c);
      watched = c.watched;
      ASSERT_FALSE(HasFatalFailure());
      const CallerHandles handlesBefore = readCallerHandles(c);

      int32_t answer = kNoAnswer;
      bool escaped = false;
      {
        FailingAllocation failing(passing);
        try {
          answer = scenario.run(c);
        } catch (...) {
          escaped = true;
        }
        failed = failing.happened();
      }
      EXPECT_FALSE(escaped) << "an exception left the export";
      EXPECT_TRUE(everyRegistryServesAnotherThread(call));
      const RegistryState after = c.snapshot();
      if (!failed) {
        if (scenario.answer != kNoAnswer) {
          EXPECT_EQ(answer, scenario.answer);
        }
        EXPECT_EQ(after, c.steps.back());
        if (scenario.delivered != nullptr) scenario.delivered(c);
      } else {
        // Refused memory: the caller's handles are untouched ...
        EXPECT_EQ(readCallerHandles(c), handlesBefore);
        // ... and the export answers 0, leaving what was stored: the state
        // before, or for a stepwise export the state after some first steps.
        if (scenario.answer != kNoAnswer) {
          EXPECT_EQ(answer, 0) << "answered after running out of memory";
        }
        bool kept = false;
        const size_t keepable = c.stepwise ? c.steps.size() - 1 : 1;
        for (size_t i = 0; i < keepable && !kept; ++i) kept = after == c.steps[i];
        EXPECT_TRUE(kept) << "registry after the failure: " << ::testing::PrintToString(after)
                          << "\nbefore: " << ::testing::PrintToString(c.steps.front());
      }
      if (scenario.restore != nullptr) scenario.restore(c);
    }
    clearRegistry(call, watched);
    EXPECT_EQ(runtime.liveHandleCount(), liveBefore) << "runtime handles leaked";
  }

  ExportCalls call{linkedExports()};
};

TEST_P(LibraryMemorySweep, EveryFailedAllocationLeavesTheRegistryWhole) {
  const MemoryScenario& scenario = GetParam();
  int64_t failures = 0;
  for (long passing = 0;; ++passing) {
    ASSERT_LT(passing, kLongestSweep) << "the export kept allocating";
    SCOPED_TRACE("allocation " + std::to_string(passing + 1) + " fails");
    bool failed = false;
    runOnce(passing, failed);
    if (HasFatalFailure()) return;
    if (!failed) break;
    ++failures;
  }
  recordReliability({scenario.area, 1, call.made(), failures,
                     failures > 0 ? "library allocation refused" : "", 0, ""});
}

INSTANTIATE_TEST_SUITE_P(Exports, LibraryMemorySweep, ::testing::ValuesIn(kScenarios),
                         [](const auto& info) { return std::string(info.param.label); });

// The sweep refuses only what the library asks for: the stand-in's own
// bookkeeping is never refused, while the library's first allocation is.
TEST(LibraryMemorySweepSetUp, RefusesTheLibrarysAllocationsOnly) {
  passStandinAllocations();
  StandinRuntime& runtime = StandinRuntime::instance();
  {
    FailingAllocation failing(0);
    void** handle = runtime.ZkAllocHandle(16);
    EXPECT_FALSE(failing.happened()) << "the stand-in's allocation was refused";
    runtime.ZkFreeHandle(handle);
  }
  {
    FailingAllocation failing(0);
    vexuInsertStringIntoSet(kMissingSet.c_str(), kLong.c_str());
    EXPECT_TRUE(failing.happened());
  }
  EXPECT_EQ(vexuStringExistsInSet(kMissingSet.c_str(), kLong.c_str()), 0);
  vexuDeleteSet(kMissingSet.c_str());
}

}  // namespace
}  // namespace dorvaneu_test
