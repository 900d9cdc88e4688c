// Fuzz target: the set, hash and mutex exports, driven by the input as a
// sequence of calls and checked against a plain model of the registries.
//
// Names, strings and keys come from a small pool of texts that sort and
// collide in interesting ways (case, prefixes, numbers as text, the
// generated-name prefixes, bytes above 0x7F) or straight from the input,
// NUL bytes included; text arguments are sometimes null pointers. Runtime
// arguments are null handles, handles without data, strings and arrays
// stating any length or count, and the caller's arrays from earlier calls.
// A call may run with the runtime refusing its nth allocation or resize.
//
// Every answer must match the model; every string or array the library
// writes must hold what the model says (unless an injected refusal struck
// that very call, which then only has to leave freeable handles behind).
// At the end of each input the registries are compared with the model as a
// whole, then emptied of everything the input made, and the stand-in must
// report no misuse and no live handle left: inputs stay independent.
#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "dorvaneu.h"
#include "hashes/hash_registry.h"
#include "sets/set_registry.h"
#include "support/fault_tally.h"
#include "support/checked_round.h"
#include "support/fuzz_check.h"
#include "support/input_reader.h"
#include "support/standin_module.h"

namespace dorvaneu_fuzz {
namespace {

using nDORVANE100::gHashRegistry;
using nDORVANE100::gSetRegistry;

constexpr int kMaxCallsPerInput = 64;
constexpr size_t kMaxBytes = 24;
constexpr size_t kMaxElements = 6;
// Acquisitions the final check makes on one mutex at most.
constexpr int64_t kMaxCountChecked = 256;

const char* const kTextPool[] = {
    "",
    "a",
    "A",
    "ab",
    "abc",
    "B",
    "10",
    "9",
    "42",
    "042",
    " 42",
    "+42",
    "-7",
    "5",
    "05",
    "\t12x",
    "\xff",
    "\x80z",
    "~",
    "~snarvSet~0",
    "~snarvSet~1",
    "~snarvSet~-2147483648",
    "~snarv~0",
    "~snarv~1",
    "~snarv~-1",
    "4294967295",
    "4294967296",
    "99999999999",
    "\v7",
    "\n\r\f 3",
};
constexpr uint32_t kTextPoolSize = sizeof(kTextPool) / sizeof(kTextPool[0]);

// How a set element reads as a number: white space skipped, then the decimal
// digits that follow, saturating at the largest 32-bit value; 0 without any.
uint32_t numberOfText(std::string_view text) {
  size_t i = 0;
  while (i < text.size() &&
         std::string_view(" \t\n\v\f\r").find(text[i]) != std::string_view::npos) {
    ++i;
  }
  uint64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + static_cast<uint64_t>(text[i] - '0');
    if (value > 0xFFFFFFFFu) return 0xFFFFFFFFu;
  }
  return static_cast<uint32_t>(value);
}

// The text the library sees of a NUL-terminated argument.
std::string asText(const std::string& bytes) { return bytes.substr(0, bytes.find('\0')); }

// A text argument: owned bytes and whether the call gets a null pointer.
struct Text {
  std::string bytes;
  bool null = false;
  const char* pointer() const { return null ? nullptr : bytes.c_str(); }
  std::string seen() const { return asText(bytes); }
};

// A runtime string built for a call, with what reading it gives.
struct CraftedString {
  HostStringHandle handle = nullptr;
  std::string item;  // every byte the length states
  std::string text() const { return std::string(withoutTrailingNul(item)); }
};

// A runtime array built for a call. Only the strings its count covers are
// elements; `extra` are handles placed beyond the count, still the target's.
struct CraftedArray {
  HostStringArrayHandle handle = nullptr;
  std::vector<CraftedString> covered;
  std::vector<CraftedString> extra;
};

class ExportsRound {
 public:
  explicit ExportsRound(InputReader& input) : runtime_(StandinModule::instance()), input_(input) {
    setCounter_ = craftCounter();
    hashCounter_ = craftCounter();
    gSetRegistry.setNameCounter(setCounter_);
    gHashRegistry.setNameCounter(hashCounter_);
  }

  void run() {
    for (int call = 0; call < kMaxCallsPerInput && !input_.exhausted(); ++call) step();
    checkWholeRegistries();
    clearEverything();
  }

 private:
  // ---- Arguments from the input.

  uint32_t craftCounter() {
    switch (input_.choice(4)) {
      case 0:
        return 0x7FFFFFFFu;  // the suffix turns negative next
      case 1:
        return 0xFFFFFFFFu;  // wraps to 0 next
      case 2:
        return input_.u32();
      default:
        return 0;
    }
  }

  std::string craftBytes() {
    if (input_.choice(3) != 0) return kTextPool[input_.choice(kTextPoolSize)];
    return input_.bytes(kMaxBytes);
  }

  Text craftText() {
    Text text;
    text.null = input_.choice(24) == 0;
    text.bytes = craftBytes();
    return text;
  }

  uint32_t craftNumber() {
    switch (input_.choice(5)) {
      case 0:
        return 0;
      case 1:
        return 42;
      case 2:
        return 0xFFFFFFFFu;
      case 3:
        return input_.choice(12);
      default:
        return input_.u32();
    }
  }

  CraftedString craftString(bool allowNull = true) {
    CraftedString s;
    const uint32_t kind = input_.choice(allowNull ? 10 : 9);
    if (kind == 9) return s;  // null handle
    if (kind == 8) {
      s.handle = runtime_.withoutData<HostStringHandle>();
      return s;
    }
    std::string bytes = craftBytes();
    if (kind == 7) bytes.push_back('\0');  // a trailing NUL that reading drops
    int32_t length = static_cast<int32_t>(bytes.size());
    if (kind == 6)
      length = input_.choice(2) == 0 ? 0 : static_cast<int32_t>(input_.u32() | 0x80000000u);
    s.handle = runtime_.newString(bytes, length, input_.choice(8));
    if (length > 0) s.item = bytes;
    return s;
  }

  CraftedArray craftArray() {
    CraftedArray a;
    const uint32_t kind = input_.choice(8);
    if (kind == 7) return a;  // null handle
    if (kind == 6) {
      a.handle = runtime_.withoutData<HostStringArrayHandle>();
      return a;
    }
    std::vector<CraftedString> elements(input_.choice(kMaxElements + 1));
    for (CraftedString& element : elements) element = craftString();
    int32_t count = static_cast<int32_t>(elements.size());
    if (kind == 5) count = static_cast<int32_t>(input_.u32() | 0x80000000u);
    if (kind == 4) count = static_cast<int32_t>(input_.choice(count + 1));
    std::vector<HostStringHandle> handles;
    for (const CraftedString& element : elements) handles.push_back(element.handle);
    a.handle = runtime_.newStringArray(handles, count, static_cast<uint32_t>(elements.size()));
    const size_t counted = count > 0 ? static_cast<size_t>(count) : 0;
    for (size_t i = 0; i < elements.size(); ++i) {
      (i < counted ? a.covered : a.extra).push_back(elements[i]);
    }
    return a;
  }

  void release(const CraftedString& s) {
    if (s.handle != nullptr) runtime_.free(s.handle);
  }
  void release(const CraftedArray& a) {
    for (const CraftedString& s : a.covered) release(s);
    for (const CraftedString& s : a.extra) release(s);
    if (a.handle != nullptr) runtime_.free(a.handle);
  }

  // ---- Injected refusals: armed right before one export call that writes
  // runtime data (after its arguments are built), disarmed after it.

  void armFault() {
    const uint32_t kind = input_.choice(6);
    faultNth_ = 0;
    if (kind >= 2) return;
    faultNth_ = 1 + input_.choice(6);
    faultOnResize_ = kind == 1;
    faultCallsBefore_ =
        faultOnResize_ ? runtime_.resizeCalls() : runtime_.callCount(kZkrtAllocHandle);
    if (faultOnResize_) {
      runtime_.failResize(faultNth_);
    } else {
      runtime_.failAllocation(faultNth_);
    }
  }

  // Answers whether the armed refusal struck during the call.
  bool disarmFault() {
    runtime_.failAllocation(0);
    runtime_.failResize(0);
    if (faultNth_ == 0) return false;
    const int64_t calls =
        (faultOnResize_ ? runtime_.resizeCalls() : runtime_.callCount(kZkrtAllocHandle)) -
        faultCallsBefore_;
    const int64_t nth = faultNth_;
    faultNth_ = 0;
    if (calls < nth) return false;
    FaultTally::count();
    return true;
  }

  // ---- The caller's array variables kept from call to call.

  // What the library last wrote into one of the caller's array variables.
  struct HeldArray {
    HostStringArrayHandle handle = nullptr;
  };

  // The variable a writing call gets: the held one (its array from an
  // earlier call), a fresh one holding null, or one holding an array the
  // target built. Answers the address to pass, null for a null pointer.
  struct Destination {
    HostStringArrayHandle variable = nullptr;
    bool nullPointer = false;
    bool held = false;
    CraftedArray built;
    std::vector<HostStringHandle> oldElements;  // of a held array
    HostStringArrayHandle oldHandle = nullptr;
  };

  Destination craftDestination(HeldArray& held) {
    Destination d;
    switch (input_.choice(6)) {
      case 0:
        d.nullPointer = true;
        break;
      case 1:
        break;  // a variable holding null
      case 2:
        d.built = craftArray();
        d.variable = d.built.handle;
        break;
      default:
        d.held = true;
        d.variable = held.handle;
        d.oldHandle = held.handle;
        if (held.handle != nullptr && *held.handle != nullptr) {
          const int32_t count = StandinModule::countOf(held.handle);
          for (int32_t i = 0; i < count; ++i) {
            d.oldElements.push_back(StandinModule::element(held.handle, static_cast<size_t>(i)));
          }
        }
        break;
    }
    return d;
  }

  HostStringArrayHandle* address(Destination& d) { return d.nullPointer ? nullptr : &d.variable; }

  // After a call that may have written the variable. `written` tells whether
  // it must have been replaced; `expected` what the array must hold then
  // (items compared byte for byte, other strings less one trailing NUL),
  // checked unless a refusal struck.
  void settle(Destination& d, HeldArray& held, bool written, bool struck,
              const std::vector<std::string>& expected, bool items) {
    if (d.nullPointer) {
      release(d.built);
      return;
    }
    if (!written) {
      FUZZ_CHECK(d.variable == (d.held ? d.oldHandle : d.built.handle),
                 "a call that writes nothing changed the caller's array variable");
      if (!d.held) release(d.built);
      return;
    }
    // The old array and every element its count covered are gone; handles
    // beyond its count are still the caller's.
    const HostStringArrayHandle old = d.held ? d.oldHandle : d.built.handle;
    if (old != nullptr) FUZZ_CHECK(!runtime_.isLive(old), "the caller's old array was not freed");
    for (HostStringHandle element : d.oldElements) {
      FUZZ_CHECK(element == nullptr || !runtime_.isLive(element),
                 "an element of the caller's old array was not freed");
    }
    for (const CraftedString& s : d.built.covered) {
      FUZZ_CHECK(s.handle == nullptr || !runtime_.isLive(s.handle),
                 "an element of the caller's old array was not freed");
    }
    for (const CraftedString& s : d.built.extra) {
      FUZZ_CHECK(s.handle == nullptr || runtime_.isLive(s.handle),
                 "a handle beyond the array's count was freed");
      release(s);
    }
    FUZZ_CHECK(d.variable == nullptr || runtime_.isLive(d.variable),
               "a dead handle was left in the caller's variable");
    if (!struck) {
      FUZZ_CHECK(d.variable != nullptr && *d.variable != nullptr, "no array was delivered");
      const int32_t count = StandinModule::countOf(d.variable);
      FUZZ_CHECK(count == static_cast<int32_t>(expected.size()),
                 "an array of %d elements was delivered, %zu expected", count, expected.size());
      for (size_t i = 0; i < expected.size(); ++i) {
        bool missing = false;
        const std::string got =
            runtime_.writtenString(StandinModule::element(d.variable, i), missing);
        const std::string want = items ? expected[i] : std::string(withoutTrailingNul(expected[i]));
        FUZZ_CHECK(!missing && got == want, "element %zu of a delivered array is wrong", i);
      }
    }
    if (d.held) {
      held.handle = d.variable;
    } else {
      runtime_.freeStringArray(d.variable);
    }
  }

  // ---- One call.

  void step() {
    switch (input_.choice(24)) {
      case 0:
      case 1:
        insertString();
        break;
      case 2:
        insertU32();
        break;
      case 3:
        removeString();
        break;
      case 4:
        removeU32();
        break;
      case 5:
        stringExists();
        break;
      case 6:
        deleteSet();
        break;
      case 7:
        createSet();
        break;
      case 8:
        insertStrings();
        break;
      case 9:
        getStrings();
        break;
      case 10:
        getU32s();
        break;
      case 11:
        createHash();
        break;
      case 12:
        deleteHash();
        break;
      case 13:
      case 14:
        insertItem();
        break;
      case 15:
        insertItems();
        break;
      case 16:
        getItem();
        break;
      case 17:
        getItems();
        break;
      case 18:
        deleteItem();
        break;
      case 19:
        keyExists();
        break;
      case 20:
        getMapNames();
        break;
      default:
        mutexCall();
        break;
    }
    disarmFault();
  }

  // Sets.

  void insertString() {
    const Text set = craftText();
    const Text string = craftText();
    vexuInsertStringIntoSet(set.pointer(), string.pointer());
    if (!set.null && !string.null) sets_[set.seen()].insert(string.seen());
  }

  void insertU32() {
    const Text set = craftText();
    const uint32_t number = craftNumber();
    vexuInsertU32IntoSet(set.pointer(), number);
    if (!set.null) sets_[set.seen()].insert(std::to_string(number));
  }

  void removeString() {
    const Text set = craftText();
    const Text string = craftText();
    vexuRemoveStringFromSet(set.pointer(), string.pointer());
    if (set.null || string.null) return;
    if (auto found = sets_.find(set.seen()); found != sets_.end())
      found->second.erase(string.seen());
  }

  void removeU32() {
    const Text set = craftText();
    const uint32_t number = craftNumber();
    vexuRemoveU32FromSet(set.pointer(), number);
    if (set.null) return;
    if (auto found = sets_.find(set.seen()); found != sets_.end()) {
      found->second.erase(std::to_string(number));
    }
  }

  bool modelHolds(const std::string& set, const std::string& string) const {
    const auto found = sets_.find(set);
    return found != sets_.end() && found->second.count(string) != 0;
  }

  void stringExists() {
    const Text set = craftText();
    if (input_.choice(2) == 0) {
      const Text string = craftText();
      const int32_t answer = vexuStringExistsInSet(set.pointer(), string.pointer());
      const bool expected = !set.null && !string.null && modelHolds(set.seen(), string.seen());
      FUZZ_CHECK(answer == (expected ? 1 : 0), "vexuStringExistsInSet answered %d", answer);
    } else {
      const uint32_t number = craftNumber();
      const int32_t answer = vexuU32ExistsInSet(set.pointer(), number);
      const bool expected = !set.null && modelHolds(set.seen(), std::to_string(number));
      FUZZ_CHECK(answer == (expected ? 1 : 0), "vexuU32ExistsInSet answered %d", answer);
    }
  }

  void deleteSet() {
    const Text set = craftText();
    vexuDeleteSet(set.pointer());
    if (!set.null) sets_.erase(set.seen());
  }

  // vexuCreateSet and vexuCreateHash: the name comes from the caller's
  // string, an empty one is generated, and the final name goes back into
  // the string only when something was created.
  template <typename Registry>
  void createNamed(int32_t (*create)(HostStringHandle), std::map<std::string, Registry>& model,
                   uint32_t& counter, std::string_view prefix, const char* what) {
    CraftedString s = craftString();
    const bool hadData = s.handle != nullptr && *s.handle != nullptr;
    const std::string before = hadData ? StandinModule::stringBytes(s.handle) : std::string();
    const int32_t lengthBefore = hadData ? StandinModule::countOf(s.handle) : 0;
    std::string name = s.text();
    if (name.empty()) {
      name = std::string(prefix) + std::to_string(static_cast<int32_t>(counter));
      ++counter;
    }
    const bool expected = model.count(name) == 0;
    armFault();
    const int32_t answer = create(s.handle);
    const bool struck = disarmFault();
    FUZZ_CHECK(answer == (expected ? 1 : 0), "%s answered %d", what, answer);
    if (expected) model[name];
    if (s.handle != nullptr && (!expected || !struck)) {
      if (expected) {
        bool missing = false;
        const std::string written = runtime_.writtenString(s.handle, missing);
        FUZZ_CHECK(!missing && written == withoutTrailingNul(name),
                   "%s did not write the name back", what);
      } else {
        FUZZ_CHECK(hadData == (*s.handle != nullptr), "%s touched a taken name's string", what);
        FUZZ_CHECK(!hadData || (StandinModule::countOf(s.handle) == lengthBefore &&
                                StandinModule::stringBytes(s.handle) == before),
                   "%s touched the string of a taken name", what);
      }
    }
    if (s.handle != nullptr) FUZZ_CHECK(runtime_.isLive(s.handle), "%s freed the name", what);
    release(s);
  }

  void createSet() {
    createNamed(vexuCreateSet, sets_, setCounter_, nDORVANE100::tSetSingleton::kGeneratedNamePrefix,
                "vexuCreateSet");
  }

  void insertStrings() {
    const Text set = craftText();
    CraftedArray a = craftArray();
    const bool nullPointer = input_.choice(8) == 0;
    vexuInsertStringsIntoSet(set.pointer(), nullPointer ? nullptr : &a.handle);
    if (!set.null && !nullPointer) {
      for (const CraftedString& s : a.covered) sets_[set.seen()].insert(s.text());
    }
    release(a);
  }

  void getStrings() {
    const Text set = craftText();
    Destination d = craftDestination(heldStrings_);
    armFault();
    vexuGetStringsFromSet(set.pointer(), address(d));
    const bool struck = disarmFault();
    std::vector<std::string> expected;
    if (!set.null) {
      if (auto found = sets_.find(set.seen()); found != sets_.end()) {
        expected.assign(found->second.begin(), found->second.end());
      }
    }
    settle(d, heldStrings_, !set.null, struck, expected, false);
  }

  void getU32s() {
    const Text set = craftText();
    const uint32_t kind = input_.choice(6);
    const bool nullPointer = kind == 0;
    HostU32ArrayHandle fresh = nullptr;
    if (kind == 1) fresh = runtime_.withoutData<HostU32ArrayHandle>();
    const bool held = kind >= 3;
    HostU32ArrayHandle& variable = held ? heldNumbers_ : fresh;
    const HostU32ArrayHandle before = variable;
    armFault();
    vexuGetU32sFromSet(set.pointer(), nullPointer ? nullptr : &variable);
    const bool struck = disarmFault();
    if (set.null || nullPointer) {
      FUZZ_CHECK(variable == before, "vexuGetU32sFromSet changed a variable it must not write");
    } else if (!struck) {
      std::vector<uint32_t> expected;
      if (auto found = sets_.find(set.seen()); found != sets_.end()) {
        for (const std::string& text : found->second) expected.push_back(numberOfText(text));
      }
      FUZZ_CHECK(before == nullptr || variable == before,
                 "vexuGetU32sFromSet replaced the caller's handle");
      FUZZ_CHECK(variable != nullptr && *variable != nullptr, "no array of numbers");
      FUZZ_CHECK(StandinModule::u32s(variable) == expected,
                 "vexuGetU32sFromSet delivered the wrong numbers");
    }
    if (variable != nullptr) FUZZ_CHECK(runtime_.isLive(variable), "a dead number array");
    if (!held && fresh != nullptr) runtime_.free(fresh);
  }

  // Hashes.

  void createHash() {
    createNamed(vexuCreateHash, hashes_, hashCounter_,
                nDORVANE100::tHashMapSingleton::kGeneratedNamePrefix, "vexuCreateHash");
  }

  void deleteHash() {
    const Text hash = craftText();
    vexuDeleteHash(hash.pointer());
    if (!hash.null) hashes_.erase(hash.seen());
  }

  void insertItem() {
    const Text hash = craftText();
    const Text key = craftText();
    CraftedString item = craftString();
    vexuInsertItemIntoHash(hash.pointer(), key.pointer(), item.handle);
    if (!hash.null && !key.null) hashes_[hash.seen()][key.seen()] = item.item;
    release(item);
  }

  void insertItems() {
    const Text hash = craftText();
    CraftedArray keys = craftArray();
    CraftedArray items = craftArray();
    const bool keysNull = input_.choice(8) == 0;
    const bool itemsNull = input_.choice(8) == 0;
    vexuInsertItemsIntoHash(hash.pointer(), keysNull ? nullptr : &keys.handle,
                            itemsNull ? nullptr : &items.handle);
    if (!hash.null) {
      auto& model = hashes_[hash.seen()];
      const size_t pairs =
          keysNull || itemsNull ? 0 : std::min(keys.covered.size(), items.covered.size());
      for (size_t i = 0; i < pairs; ++i) model[keys.covered[i].text()] = items.covered[i].item;
    }
    release(keys);
    release(items);
  }

  const std::string* modelItem(const Text& hash, const Text& key) const {
    if (hash.null || key.null) return nullptr;
    const auto found = hashes_.find(hash.seen());
    if (found == hashes_.end()) return nullptr;
    const auto item = found->second.find(key.seen());
    return item == found->second.end() ? nullptr : &item->second;
  }

  void getItem() {
    const Text hash = craftText();
    const Text key = craftText();
    CraftedString s = craftString();
    const bool hadData = s.handle != nullptr && *s.handle != nullptr;
    const std::string before = hadData ? StandinModule::stringBytes(s.handle) : std::string();
    const int32_t lengthBefore = hadData ? StandinModule::countOf(s.handle) : 0;
    armFault();
    const int32_t answer = vexuGetItemFromHash(hash.pointer(), key.pointer(), s.handle);
    const bool struck = disarmFault();
    const std::string* expected = modelItem(hash, key);
    FUZZ_CHECK(answer == (expected != nullptr ? 1 : 0), "vexuGetItemFromHash answered %d", answer);
    if (s.handle != nullptr && expected != nullptr && !struck) {
      FUZZ_CHECK(*s.handle != nullptr &&
                     StandinModule::countOf(s.handle) == static_cast<int32_t>(expected->size()) &&
                     StandinModule::stringBytes(s.handle) == *expected,
                 "vexuGetItemFromHash delivered the wrong item");
    } else if (s.handle != nullptr && expected == nullptr) {
      FUZZ_CHECK(hadData == (*s.handle != nullptr) &&
                     (!hadData || (StandinModule::countOf(s.handle) == lengthBefore &&
                                   StandinModule::stringBytes(s.handle) == before)),
                 "vexuGetItemFromHash touched the string for a missing key");
    }
    release(s);
  }

  void getItems() {
    const Text hash = craftText();
    Destination keys = craftDestination(heldKeys_);
    Destination items = craftDestination(heldItems_);
    armFault();
    vexuGetItemsFromHash(hash.pointer(), address(keys), address(items));
    const bool struck = disarmFault();
    std::vector<std::string> expectedKeys;
    std::vector<std::string> expectedItems;
    if (!hash.null) {
      if (auto found = hashes_.find(hash.seen()); found != hashes_.end()) {
        for (const auto& [key, item] : found->second) {
          expectedKeys.push_back(key);
          expectedItems.push_back(item);
        }
      }
    }
    settle(keys, heldKeys_, !hash.null, struck, expectedKeys, false);
    settle(items, heldItems_, !hash.null, struck, expectedItems, true);
  }

  void deleteItem() {
    const Text hash = craftText();
    const Text key = craftText();
    const bool expected = modelItem(hash, key) != nullptr;
    const int32_t answer = vexuDeleteItemFromHash(hash.pointer(), key.pointer());
    FUZZ_CHECK(answer == (expected ? 1 : 0), "vexuDeleteItemFromHash answered %d", answer);
    if (expected) hashes_[hash.seen()].erase(key.seen());
  }

  void keyExists() {
    const Text hash = craftText();
    const Text key = craftText();
    const bool expected = modelItem(hash, key) != nullptr;
    const int32_t answer = vexuHashKeyExists(hash.pointer(), key.pointer());
    FUZZ_CHECK(answer == (expected ? 1 : 0), "vexuHashKeyExists answered %d", answer);
  }

  void getMapNames() {
    Destination d = craftDestination(heldNames_);
    armFault();
    vexuGetMapNames(address(d));
    const bool struck = disarmFault();
    std::vector<std::string> expected;
    for (const auto& [name, hash] : hashes_) expected.push_back(name);
    settle(d, heldNames_, true, struck, expected, false);
  }

  // Mutexes: counting semaphores with a count of 1 at creation; a time-out
  // of 0 only tests, so one thread can drive them all.

  void mutexCall() {
    const Text name = craftText();
    const std::string seen = name.seen();
    const auto found = mutexes_.find(seen);
    const bool exists = !name.null && found != mutexes_.end();
    switch (input_.choice(4)) {
      case 0: {
        const int32_t answer = vexuMutexCreate(name.pointer());
        FUZZ_CHECK(answer == (!name.null && !exists ? 1 : 0), "vexuMutexCreate answered %d",
                   answer);
        if (answer == 1) mutexes_[seen] = 1;
        break;
      }
      case 1: {
        const int32_t answer = vexuMutexAcquire(name.pointer(), 0);
        const bool expected = exists && found->second > 0;
        FUZZ_CHECK(answer == (expected ? 1 : 0), "vexuMutexAcquire answered %d", answer);
        if (expected) --found->second;
        break;
      }
      case 2: {
        const int32_t answer = vexuMutexRelease(name.pointer());
        FUZZ_CHECK(answer == (exists ? 1 : 0), "vexuMutexRelease answered %d", answer);
        if (exists) ++found->second;
        break;
      }
      default: {
        const int32_t answer = vexuMutexDestroy(name.pointer());
        FUZZ_CHECK(answer == (exists ? 1 : 0), "vexuMutexDestroy answered %d", answer);
        if (exists) mutexes_.erase(found);
        break;
      }
    }
  }

  // ---- The end of an input.

  // The registries as a whole hold exactly the model: every set and hash
  // with every string, key and item byte for byte (read inside the library,
  // so names with NUL bytes are reached too), no hash the model lacks, and
  // every mutex with its count.
  void checkWholeRegistries() {
    for (const auto& [name, strings] : sets_) {
      std::vector<std::string> held;
      gSetRegistry.getStrings(name, held);
      FUZZ_CHECK(held == std::vector<std::string>(strings.begin(), strings.end()),
                 "a set holds other strings than the model");
    }
    std::vector<std::string> names;
    gHashRegistry.getMapNames(names);
    std::vector<std::string> modelNames;
    for (const auto& [name, hash] : hashes_) modelNames.push_back(name);
    FUZZ_CHECK(names == modelNames, "the hash registry holds other names than the model");
    for (const auto& [name, hash] : hashes_) {
      std::vector<std::string> keys;
      std::vector<std::string> items;
      gHashRegistry.getItems(name, keys, items);
      std::vector<std::string> modelKeys;
      std::vector<std::string> modelItems;
      for (const auto& [key, item] : hash) {
        modelKeys.push_back(key);
        modelItems.push_back(item);
      }
      FUZZ_CHECK(keys == modelKeys && items == modelItems,
                 "a hash holds other pairs than the model");
    }
    for (const auto& [name, count] : mutexes_) {
      if (count > kMaxCountChecked) continue;
      for (int64_t i = 0; i < count; ++i) {
        FUZZ_CHECK(vexuMutexAcquire(name.c_str(), 0) == 1, "a mutex lost part of its count");
      }
      FUZZ_CHECK(vexuMutexAcquire(name.c_str(), 0) == 0, "a mutex counts more than the model");
    }
  }

  // Leaves the library and the runtime as the input found them.
  void clearEverything() {
    for (const auto& [name, strings] : sets_) gSetRegistry.deleteSet(name);
    for (const auto& [name, hash] : hashes_) gHashRegistry.deleteHash(name);
    for (const auto& [name, count] : mutexes_) {
      FUZZ_CHECK(vexuMutexDestroy(name.c_str()) == 1, "a mutex of the model was missing");
    }
    std::vector<std::string> names;
    gHashRegistry.getMapNames(names);
    FUZZ_CHECK(names.empty(), "hashes survived their deletion");
    for (HeldArray* held : {&heldStrings_, &heldKeys_, &heldItems_, &heldNames_}) {
      runtime_.freeStringArray(held->handle);
    }
    if (heldNumbers_ != nullptr) runtime_.free(heldNumbers_);
  }

  StandinModule& runtime_;
  InputReader& input_;

  std::map<std::string, std::set<std::string>> sets_;
  std::map<std::string, std::map<std::string, std::string>> hashes_;
  std::map<std::string, int64_t> mutexes_;
  uint32_t setCounter_ = 0;
  uint32_t hashCounter_ = 0;

  HeldArray heldStrings_;
  HeldArray heldKeys_;
  HeldArray heldItems_;
  HeldArray heldNames_;
  HostU32ArrayHandle heldNumbers_ = nullptr;

  int64_t faultNth_ = 0;
  bool faultOnResize_ = false;
  int64_t faultCallsBefore_ = 0;
};

}  // namespace
}  // namespace dorvaneu_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return dorvaneu_fuzz::runCheckedRound<dorvaneu_fuzz::ExportsRound>(data, size);
}
