// Every export that calls the runtime, run again and again with the runtime
// refusing one call each time: the 1st, 2nd, 3rd ... allocation, then the
// 1st, 2nd, 3rd ... resize, until a run makes fewer calls of that kind than
// the refused position (no refusal happened: the sweep's end).
//
// After every run: the runtime was never misused; what the export wrote into
// the caller's handles is exactly what the library promises for a refusal at
// that position (a model per kind of result, from the runtime calls a clean
// write makes in order); every handle the caller holds can be read and
// freed, and once freed nothing is left live; the caller's old arrays were
// released; and the registries, read back through the exports, hold exactly
// what the operation stores (runtime refusals only ever concern the caller's
// copy of a result, never the registry).
//
// The library is loaded as a host loads it, beside the strict stand-in.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "caller_handles.h"
#include "export_table.h"
#include "registry_snapshot.h"
#include "support/reliability_log.h"
#include "support/standin_runtime.h"

namespace dorvaneu_test {
namespace {

using Strings = std::vector<std::string>;

enum class Refusal { kAllocation, kResize };

const char* refusalName(Refusal kind) {
  return kind == Refusal::kAllocation ? "allocation" : "resize";
}

// A run refusing a position beyond this is a runaway.
constexpr int64_t kLongestSweep = 200;

const std::string kLongText(40, 'L');  // beyond any short-string buffer
// A long binary item: NULs and bytes above 0x7f all through it.
const std::string kLongItem = [] {
  std::string item(300, '\0');
  for (size_t i = 0; i < item.size(); ++i)
    item[i] = static_cast<char>(i % 5 == 0 ? 0 : 0x80 + i % 97);
  return item;
}();

// What one element of a delivered array must hold.
struct ElementRule {
  enum Kind { kNullHandle, kBytes, kLengthOnly } kind;
  std::string bytes;  // kBytes: exactly these; kLengthOnly: this many bytes, any values
};

ElementRule nullHandle() { return {ElementRule::kNullHandle, {}}; }
ElementRule exactly(const std::string& bytes) { return {ElementRule::kBytes, bytes}; }
ElementRule lengthOf(const std::string& bytes) { return {ElementRule::kLengthOnly, bytes}; }

void expectElements(const StringArrayState& array, const std::vector<ElementRule>& rules,
                    const std::string& what) {
  ASSERT_TRUE(array.live && array.hasData && array.fitsBlock) << what;
  ASSERT_EQ(array.count, static_cast<int32_t>(rules.size())) << what;
  for (size_t i = 0; i < rules.size(); ++i) {
    const StringState& element = array.elements[i];
    const ElementRule& rule = rules[i];
    switch (rule.kind) {
      case ElementRule::kNullHandle:
        EXPECT_EQ(element.handle, nullptr) << what << " element " << i;
        break;
      case ElementRule::kBytes:
        EXPECT_TRUE(element.live && element.fitsBlock) << what << " element " << i;
        EXPECT_EQ(element.bytes, rule.bytes) << what << " element " << i;
        break;
      case ElementRule::kLengthOnly:
        EXPECT_TRUE(element.live && element.fitsBlock) << what << " element " << i;
        EXPECT_EQ(element.length, static_cast<int32_t>(rule.bytes.size()))
            << what << " element " << i;
        break;
    }
  }
}

// One result an export writes into the caller's handles (or an argument it
// only reads), with the runtime calls a clean write makes.
class Delivery {
 public:
  explicit Delivery(std::string what) : what_(std::move(what)) {}
  virtual ~Delivery() = default;
  // How many calls of `kind` a clean write makes.
  virtual int64_t calls(Refusal kind) const = 0;
  // Checks what the caller holds after the export ran with this write's
  // `nth` call of `kind` refused; 0: none of its calls was refused.
  virtual void check(Refusal kind, int64_t nth) const = 0;

 protected:
  const std::string what_;
};

// An array of strings written over the caller's variable: the old array is
// freed with its elements, a new one allocated with one fresh element per
// string, then each string sized and filled (two resizes; one for the empty
// string, whose refusal changes nothing).
class StringArrayDelivery : public Delivery {
 public:
  StringArrayDelivery(std::string what, const HostStringArrayHandle* variable, Strings expected)
      : Delivery(std::move(what)),
        variable_(variable),
        old_(*variable),
        expected_(std::move(expected)) {}

  int64_t calls(Refusal kind) const override {
    if (kind == Refusal::kAllocation) return 1 + static_cast<int64_t>(expected_.size());
    int64_t resizes = 0;
    for (const std::string& string : expected_) resizes += string.empty() ? 1 : 2;
    return resizes;
  }

  void check(Refusal kind, int64_t nth) const override {
    const StringArrayState state = readCallerStringArray(*variable_);
    expectWellFormed(state, what_);
    if (old_ != nullptr) {
      EXPECT_FALSE(StandinRuntime::instance().isLive(old_)) << what_ << ": old array kept";
      EXPECT_NE(*variable_, old_) << what_ << ": old array handed back";
    }
    const size_t k = expected_.size();
    std::vector<ElementRule> rules;
    for (const std::string& string : expected_) rules.push_back(exactly(string));
    if (nth == 0) return expectElements(state, rules, what_);
    if (kind == Refusal::kAllocation) {
      if (nth == 1) {
        EXPECT_EQ(*variable_, nullptr) << what_ << ": the refused array";
        return;
      }
      // Element j refused: the ones before it are fresh, it and the later
      // ones null, and no string is written.
      const size_t j = static_cast<size_t>(nth - 2);
      for (size_t i = 0; i < k; ++i) rules[i] = i < j ? exactly("") : nullHandle();
      return expectElements(state, rules, what_);
    }
    int64_t before = 0;
    for (size_t t = 0; t < k; ++t) {
      const int64_t needs = expected_[t].empty() ? 1 : 2;
      if (nth > before + needs) {
        before += needs;
        continue;
      }
      if (!expected_[t].empty()) {
        // Writing stops at string t: the later elements stay fresh; a
        // refused fill leaves string t at its full length (its bytes are
        // whatever the runtime gave when it was sized).
        rules[t] = nth == before + 1 ? exactly("") : lengthOf(expected_[t]);
        for (size_t i = t + 1; i < k; ++i) rules[i] = exactly("");
      }
      break;
    }
    expectElements(state, rules, what_);
  }

 private:
  const HostStringArrayHandle* variable_;
  const HostStringArrayHandle old_;
  const Strings expected_;
};

// An array of items written over the caller's variable: the old array goes
// as for strings, the new one gets all its fresh elements first, then each
// item that is not empty is sized once and copied.
class ItemArrayDelivery : public Delivery {
 public:
  ItemArrayDelivery(std::string what, const HostStringArrayHandle* variable, Strings items)
      : Delivery(std::move(what)), variable_(variable), old_(*variable), items_(std::move(items)) {}

  int64_t calls(Refusal kind) const override {
    if (kind == Refusal::kAllocation) return 1 + static_cast<int64_t>(items_.size());
    int64_t resizes = 0;
    for (const std::string& item : items_) resizes += item.empty() ? 0 : 1;
    return resizes;
  }

  void check(Refusal kind, int64_t nth) const override {
    const StringArrayState state = readCallerStringArray(*variable_);
    expectWellFormed(state, what_);
    if (old_ != nullptr) {
      EXPECT_FALSE(StandinRuntime::instance().isLive(old_)) << what_ << ": old array kept";
      EXPECT_NE(*variable_, old_) << what_ << ": old array handed back";
    }
    std::vector<ElementRule> rules;
    for (const std::string& item : items_) rules.push_back(exactly(item));
    if (nth != 0 && kind == Refusal::kAllocation) {
      if (nth == 1) {
        EXPECT_EQ(*variable_, nullptr) << what_ << ": the refused array";
        return;
      }
      // Element j refused: it and every later one are null, the count still
      // covers every key, the elements before it carry their items.
      for (size_t i = static_cast<size_t>(nth - 2); i < rules.size(); ++i) rules[i] = nullHandle();
    } else if (nth != 0) {
      int64_t seen = 0;
      for (size_t t = 0; t < items_.size(); ++t) {
        if (!items_[t].empty() && ++seen == nth) rules[t] = exactly("");
      }
    }
    expectElements(state, rules, what_);
  }

 private:
  const HostStringArrayHandle* variable_;
  const HostStringArrayHandle old_;
  const Strings items_;
};

// A name written back into the caller's runtime string: sized, then filled.
class NameDelivery : public Delivery {
 public:
  NameDelivery(std::string what, HostStringHandle string, std::string name)
      : Delivery(std::move(what)),
        string_(string),
        before_(readCallerString(string)),
        name_(std::move(name)) {}

  int64_t calls(Refusal kind) const override { return kind == Refusal::kResize ? 2 : 0; }

  void check(Refusal kind, int64_t nth) const override {
    const StringState state = readCallerString(string_);
    expectWellFormed(state, what_);
    ASSERT_TRUE(state.live) << what_;
    if (nth == 0) {
      EXPECT_EQ(state.bytes, name_) << what_;
    } else if (kind == Refusal::kResize && nth == 1) {
      EXPECT_EQ(state, before_) << what_ << ": the refused sizing changed the string";
    } else {
      EXPECT_EQ(state.length, static_cast<int32_t>(name_.size())) << what_;
    }
  }

 private:
  const HostStringHandle string_;
  const StringState before_;
  const std::string name_;
};

// A single item written into the caller's runtime string: one resize, then
// the copy.
class ItemDelivery : public Delivery {
 public:
  ItemDelivery(std::string what, HostStringHandle string, std::string item)
      : Delivery(std::move(what)),
        string_(string),
        before_(readCallerString(string)),
        item_(std::move(item)) {}

  int64_t calls(Refusal kind) const override { return kind == Refusal::kResize ? 1 : 0; }

  void check(Refusal, int64_t nth) const override {
    const StringState state = readCallerString(string_);
    expectWellFormed(state, what_);
    if (nth == 0) {
      EXPECT_TRUE(state.live && state.fitsBlock) << what_;
      EXPECT_EQ(state.bytes, item_) << what_;
    } else {
      EXPECT_EQ(state, before_) << what_ << ": the refused item changed the string";
    }
  }

 private:
  const HostStringHandle string_;
  const StringState before_;
  const std::string item_;
};

// Numbers written into the caller's array: allocated when the variable holds
// null, resized otherwise; a refusal leaves the variable as it was.
class U32ArrayDelivery : public Delivery {
 public:
  U32ArrayDelivery(std::string what, const HostU32ArrayHandle* variable,
                   std::vector<uint32_t> numbers)
      : Delivery(std::move(what)),
        variable_(variable),
        before_(readCallerU32Array(*variable)),
        numbers_(std::move(numbers)) {}

  int64_t calls(Refusal kind) const override {
    const bool allocates = before_.handle == nullptr;
    return (kind == Refusal::kAllocation) == allocates ? 1 : 0;
  }

  void check(Refusal, int64_t nth) const override {
    const U32ArrayState state = readCallerU32Array(*variable_);
    expectWellFormed(state, what_);
    if (nth != 0) {
      EXPECT_EQ(state, before_) << what_ << ": the refused array changed the variable";
      return;
    }
    if (before_.handle != nullptr) {
      EXPECT_EQ(state.handle, before_.handle) << what_;
    }
    EXPECT_TRUE(state.live && state.fitsBlock) << what_;
    EXPECT_EQ(state.numbers, numbers_) << what_;
  }

 private:
  const HostU32ArrayHandle* variable_;
  const U32ArrayState before_;
  const std::vector<uint32_t> numbers_;
};

// An argument the export only reads: it makes no runtime call and leaves
// the caller's string or array exactly as it was.
class UntouchedString : public Delivery {
 public:
  UntouchedString(std::string what, HostStringHandle string)
      : Delivery(std::move(what)), string_(string), before_(readCallerString(string)) {}
  int64_t calls(Refusal) const override { return 0; }
  void check(Refusal, int64_t) const override {
    EXPECT_EQ(readCallerString(string_), before_) << what_;
  }

 private:
  const HostStringHandle string_;
  const StringState before_;
};

class UntouchedStringArray : public Delivery {
 public:
  UntouchedStringArray(std::string what, const HostStringArrayHandle* variable)
      : Delivery(std::move(what)), variable_(variable), before_(readCallerStringArray(*variable)) {}
  int64_t calls(Refusal) const override { return 0; }
  void check(Refusal, int64_t) const override {
    EXPECT_EQ(readCallerStringArray(*variable_), before_) << what_;
  }

 private:
  const HostStringArrayHandle* variable_;
  const StringArrayState before_;
};

// One run of one scenario: the caller's handles, what the export must
// deliver into them, and the registry it must leave.
struct Case {
  explicit Case(const ExportCalls& exports) : call(exports) {}
  ~Case() {
    freeCallerString(string);
    freeCallerStringArray(first);
    freeCallerStringArray(second);
    freeCallerU32Array(numbers);
  }

  template <typename DeliveryKind, typename... Args>
  void expect(Args&&... args) {
    deliveries.push_back(std::make_unique<DeliveryKind>(std::forward<Args>(args)...));
  }

  // Fills the registry through the exports (no fault is armed yet).
  void insertStrings(const char* set, const Strings& strings) {
    HostStringArrayHandle array = runtime.newStringArray(strings);
    call(&ExportTable::vexuInsertStringsIntoSet, set, &array);
    runtime.freeStringArray(array);
  }
  void insertPairs(const char* hash, const Strings& keys, const Strings& items) {
    HostStringArrayHandle keyArray = runtime.newStringArray(keys);
    HostStringArrayHandle itemArray = runtime.newStringArray(items);
    call(&ExportTable::vexuInsertItemsIntoHash, hash, &keyArray, &itemArray);
    runtime.freeStringArray(keyArray);
    runtime.freeStringArray(itemArray);
  }
  RegistryState snapshot() { return readRegistry(call, watched); }

  const ExportCalls& call;
  StandinRuntime& runtime = StandinRuntime::instance();
  WatchedNames watched;
  RegistryState expected;  // what the registry must hold after the run
  // The caller's handles; the case frees whatever they hold at the end.
  HostStringHandle string = nullptr;
  HostStringArrayHandle first = nullptr;
  HostStringArrayHandle second = nullptr;
  HostU32ArrayHandle numbers = nullptr;
  std::vector<std::unique_ptr<Delivery>> deliveries;
};

// The name the next create with an empty name generates: one probe creates
// (and removes) a hash or set with a generated name, the next number follows.
template <typename Create, typename Delete>
std::string nextGeneratedName(Case& c, Create create, Delete remove, const std::string& prefix) {
  HostStringHandle probe = c.runtime.newString("");
  EXPECT_EQ(c.call(create, probe), 1);
  const std::string name = c.runtime.stringBytes(probe);
  c.runtime.free(probe);
  c.call(remove, name.c_str());
  EXPECT_EQ(name.rfind(prefix, 0), 0u) << name;
  return prefix + std::to_string(std::stoll(name.substr(prefix.size())) + 1);
}

// ---- Sets on runtime data ---------------------------------------------------

const Strings kLetters{"a", "B", "", std::string("a\0b", 3), kLongText};
// The same in byte order, as the set delivers them.
const Strings kLettersInOrder{"", "B", kLongText, "a", std::string("a\0b", 3)};

void fillSets(Case& c) {
  c.watched.sets = {"rt.letters", "rt.numbers", "rt.other", "rt.created"};
  c.insertStrings("rt.letters", kLetters);
  for (const uint32_t number : {1u, 2u, 10u}) {
    c.call(&ExportTable::vexuInsertU32IntoSet, "rt.numbers", number);
  }
  c.insertStrings("rt.numbers", {" 7", "05", "x", "4294967296"});
  c.insertStrings("rt.other", {"untouched"});
}

// " 7", "05", "1", "10", "2", "4294967296", "x" read as numbers.
const std::vector<uint32_t> kNumbersInTextOrder{7, 5, 1, 10, 2, 4294967295u, 0};

// ---- Hashes -------------------------------------------------------------------

const Strings kKeys{"a", "B", "", std::string("a\0b", 3)};
const Strings kItems{std::string("item\0", 5), "", kLongItem, "x"};
// By key order: "", "B", "a", "a\0b".
const Strings kKeysInOrder{"", "B", "a", std::string("a\0b", 3)};
const Strings kItemsInKeyOrder{kLongItem, "", std::string("item\0", 5), "x"};

void fillHashes(Case& c) {
  c.insertPairs("rt.hash", kKeys, kItems);
  c.insertPairs("rt.hash.other", {"k"}, {"v"});
  c.insertPairs("B", {}, {});
  c.insertPairs("~", {std::string("\0", 1)}, {std::string("\0", 1)});
}

// ---- The table ---------------------------------------------------------------

constexpr int32_t kNoAnswer = -1;

struct RuntimeScenario {
  const char* label;
  const char* area;
  // Fills the registry, builds the caller's handles, and tells the case
  // what the export must deliver and leave.
  void (*prepare)(Case&);
  // The one export call under test.
  int32_t (*run)(Case&);
  int32_t answer;  // kNoAnswer for an export that answers nothing
  int badInputs;   // malformed inputs in each run
  const char* badInputKinds;
};

void PrintTo(const RuntimeScenario& scenario, std::ostream* out) { *out << scenario.label; }

const char kSetsArea[] = "sets on runtime data: runtime refuses memory";
const char kHashesArea[] = "hashes: runtime refuses memory";

const RuntimeScenario kScenarios[] = {
    {"CreateSet_chosen_name", kSetsArea,
     [](Case& c) {
       fillSets(c);
       c.expected = c.snapshot();
       c.expected.sets["rt.created"] = {};
       // One trailing NUL is not part of the name, so the name written back
       // is shorter than what the string held.
       c.string = c.runtime.newString(std::string("rt.created\0", 11));
       c.expect<NameDelivery>("name", c.string, "rt.created");
     },
     [](Case& c) { return c.call(&ExportTable::vexuCreateSet, c.string); }, 1, 0, ""},
    {"CreateSet_generated_name", kSetsArea,
     [](Case& c) {
       fillSets(c);
       const std::string name = nextGeneratedName(c, &ExportTable::vexuCreateSet,
                                                  &ExportTable::vexuDeleteSet, "~snarvSet~");
       c.watched.sets.push_back(name);
       c.expected = c.snapshot();
       c.expected.sets[name] = {};
       c.string = c.runtime.newString("");
       c.expect<NameDelivery>("generated name", c.string, name);
     },
     [](Case& c) { return c.call(&ExportTable::vexuCreateSet, c.string); }, 1, 0, ""},
    {"CreateSet_into_a_string_without_data", kSetsArea,
     [](Case& c) {
       fillSets(c);
       // A handle without data reads as the empty name: a generated one.
       const std::string name = nextGeneratedName(c, &ExportTable::vexuCreateSet,
                                                  &ExportTable::vexuDeleteSet, "~snarvSet~");
       c.watched.sets.push_back(name);
       c.expected = c.snapshot();
       c.expected.sets[name] = {};
       c.string = reinterpret_cast<HostStringHandle>(c.runtime.newHandleWithoutData());
       c.expect<NameDelivery>("generated name", c.string, name);
     },
     [](Case& c) { return c.call(&ExportTable::vexuCreateSet, c.string); }, 1, 1,
     "string handle without data"},
    {"CreateSet_taken_name", kSetsArea,
     [](Case& c) {
       fillSets(c);
       c.expected = c.snapshot();
       c.string = c.runtime.newString("rt.letters");
       c.expect<UntouchedString>("taken name", c.string);
     },
     [](Case& c) { return c.call(&ExportTable::vexuCreateSet, c.string); }, 0, 0, ""},
    {"InsertStringsIntoSet_with_null_and_dataless_elements", kSetsArea,
     [](Case& c) {
       fillSets(c);
       c.expected = c.snapshot();
       c.expected.sets["rt.letters"] = {"",    "B",    kLongText, "a", std::string("a\0b", 3),
                                        "new", "z\xff"};
       c.first = c.runtime.newStringArray({"new", "", "z\xff", "new", "", ""});
       c.runtime.free(c.runtime.element(c.first, 4));
       c.runtime.setElement(c.first, 4, nullptr);
       c.runtime.free(c.runtime.element(c.first, 5));
       c.runtime.setElement(c.first, 5,
                            reinterpret_cast<HostStringHandle>(c.runtime.newHandleWithoutData()));
       c.expect<UntouchedStringArray>("strings", &c.first);
     },
     [](Case& c) {
       c.call(&ExportTable::vexuInsertStringsIntoSet, "rt.letters", &c.first);
       return kNoAnswer;
     },
     kNoAnswer, 2, "null element handle; element handle without data"},
    {"GetStringsFromSet_replacing_an_old_array", kSetsArea,
     [](Case& c) {
       fillSets(c);
       c.expected = c.snapshot();
       c.first = c.runtime.newStringArray({"old 1", "old 2", "old 3"});
       c.expect<StringArrayDelivery>("strings", &c.first, kLettersInOrder);
     },
     [](Case& c) {
       c.call(&ExportTable::vexuGetStringsFromSet, "rt.letters", &c.first);
       return kNoAnswer;
     },
     kNoAnswer, 0, ""},
    {"GetStringsFromSet_of_a_missing_set_into_null", kSetsArea,
     [](Case& c) {
       fillSets(c);
       c.expected = c.snapshot();
       c.expect<StringArrayDelivery>("strings", &c.first, Strings{});
     },
     [](Case& c) {
       c.call(&ExportTable::vexuGetStringsFromSet, "rt.missing", &c.first);
       return kNoAnswer;
     },
     kNoAnswer, 0, ""},
    {"GetStringsFromSet_over_an_array_without_data", kSetsArea,
     [](Case& c) {
       fillSets(c);
       c.expected = c.snapshot();
       c.first = reinterpret_cast<HostStringArrayHandle>(c.runtime.newHandleWithoutData());
       c.expect<StringArrayDelivery>("strings", &c.first, Strings{"untouched"});
     },
     [](Case& c) {
       c.call(&ExportTable::vexuGetStringsFromSet, "rt.other", &c.first);
       return kNoAnswer;
     },
     kNoAnswer, 1, "array handle without data"},
    {"GetU32sFromSet_into_null", kSetsArea,
     [](Case& c) {
       fillSets(c);
       c.expected = c.snapshot();
       c.expect<U32ArrayDelivery>("numbers", &c.numbers, kNumbersInTextOrder);
     },
     [](Case& c) {
       c.call(&ExportTable::vexuGetU32sFromSet, "rt.numbers", &c.numbers);
       return kNoAnswer;
     },
     kNoAnswer, 0, ""},
    {"GetU32sFromSet_resizing_an_old_array", kSetsArea,
     [](Case& c) {
       fillSets(c);
       c.expected = c.snapshot();
       c.numbers = c.runtime.newU32Array({9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9});
       c.expect<U32ArrayDelivery>("numbers", &c.numbers, kNumbersInTextOrder);
     },
     [](Case& c) {
       c.call(&ExportTable::vexuGetU32sFromSet, "rt.numbers", &c.numbers);
       return kNoAnswer;
     },
     kNoAnswer, 0, ""},

    {"GetU32sFromSet_into_an_array_without_data", kSetsArea,
     [](Case& c) {
       fillSets(c);
       c.expected = c.snapshot();
       c.numbers = reinterpret_cast<HostU32ArrayHandle>(c.runtime.newHandleWithoutData());
       c.expect<U32ArrayDelivery>("numbers", &c.numbers, kNumbersInTextOrder);
     },
     [](Case& c) {
       c.call(&ExportTable::vexuGetU32sFromSet, "rt.numbers", &c.numbers);
       return kNoAnswer;
     },
     kNoAnswer, 1, "array handle without data"},

    {"CreateHash_chosen_name", kHashesArea,
     [](Case& c) {
       fillHashes(c);
       c.expected = c.snapshot();
       c.expected.hashes["rt.hash.created"] = {};
       c.string = c.runtime.newString(std::string("rt.hash.created\0", 16));
       c.expect<NameDelivery>("name", c.string, "rt.hash.created");
     },
     [](Case& c) { return c.call(&ExportTable::vexuCreateHash, c.string); }, 1, 0, ""},
    {"CreateHash_generated_name", kHashesArea,
     [](Case& c) {
       fillHashes(c);
       const std::string name = nextGeneratedName(c, &ExportTable::vexuCreateHash,
                                                  &ExportTable::vexuDeleteHash, "~snarv~");
       c.expected = c.snapshot();
       c.expected.hashes[name] = {};
       c.string = c.runtime.newString("");
       c.expect<NameDelivery>("generated name", c.string, name);
     },
     [](Case& c) { return c.call(&ExportTable::vexuCreateHash, c.string); }, 1, 0, ""},
    {"InsertItemIntoHash_binary_item", kHashesArea,
     [](Case& c) {
       fillHashes(c);
       c.expected = c.snapshot();
       c.expected.hashes["rt.hash"]["new key"] = kLongItem;
       c.string = c.runtime.newString(kLongItem);
       c.expect<UntouchedString>("item", c.string);
     },
     [](Case& c) {
       c.call(&ExportTable::vexuInsertItemIntoHash, "rt.hash", "new key", c.string);
       return kNoAnswer;
     },
     kNoAnswer, 0, ""},
    {"InsertItemsIntoHash_replacing_and_adding", kHashesArea,
     [](Case& c) {
       fillHashes(c);
       c.expected = c.snapshot();
       auto& pairs = c.expected.hashes["rt.hash"];
       pairs["a"] = "";                       // a null element is the empty item
       pairs["k2"] = std::string("i2\0", 3);  // the key loses its trailing NUL, the item not
       pairs["k3"] = kLongItem;
       c.first = c.runtime.newStringArray({"a", std::string("k2\0", 3), "k3", "surplus key"});
       c.second = c.runtime.newStringArray({"", std::string("i2\0", 3), kLongItem});
       c.runtime.free(c.runtime.element(c.second, 0));
       c.runtime.setElement(c.second, 0, nullptr);
       c.expect<UntouchedStringArray>("keys", &c.first);
       c.expect<UntouchedStringArray>("items", &c.second);
     },
     [](Case& c) {
       c.call(&ExportTable::vexuInsertItemsIntoHash, "rt.hash", &c.first, &c.second);
       return kNoAnswer;
     },
     kNoAnswer, 1, "null element handle"},
    {"GetItemFromHash_binary_item", kHashesArea,
     [](Case& c) {
       fillHashes(c);
       c.expected = c.snapshot();
       c.string = c.runtime.newString("previous content");
       c.expect<ItemDelivery>("item", c.string, kLongItem);
     },
     [](Case& c) { return c.call(&ExportTable::vexuGetItemFromHash, "rt.hash", "", c.string); }, 1,
     0, ""},
    {"GetItemFromHash_item_ending_in_NUL", kHashesArea,
     [](Case& c) {
       fillHashes(c);
       c.expected = c.snapshot();
       c.string = c.runtime.newString("");
       c.expect<ItemDelivery>("item", c.string, std::string("item\0", 5));
     },
     [](Case& c) { return c.call(&ExportTable::vexuGetItemFromHash, "rt.hash", "a", c.string); }, 1,
     0, ""},
    {"GetItemFromHash_empty_item", kHashesArea,
     [](Case& c) {
       fillHashes(c);
       c.expected = c.snapshot();
       c.string = c.runtime.newString("previous content");
       c.expect<ItemDelivery>("item", c.string, "");
     },
     [](Case& c) { return c.call(&ExportTable::vexuGetItemFromHash, "rt.hash", "B", c.string); }, 1,
     0, ""},
    {"GetItemFromHash_into_a_string_without_data", kHashesArea,
     [](Case& c) {
       fillHashes(c);
       c.expected = c.snapshot();
       c.string = reinterpret_cast<HostStringHandle>(c.runtime.newHandleWithoutData());
       c.expect<ItemDelivery>("item", c.string, kLongItem);
     },
     [](Case& c) { return c.call(&ExportTable::vexuGetItemFromHash, "rt.hash", "", c.string); }, 1,
     1, "string handle without data"},
    {"GetItemFromHash_missing_key", kHashesArea,
     [](Case& c) {
       fillHashes(c);
       c.expected = c.snapshot();
       c.string = c.runtime.newString("previous content");
       c.expect<UntouchedString>("item", c.string);
     },
     [](Case& c) {
       return c.call(&ExportTable::vexuGetItemFromHash, "rt.hash", "missing", c.string);
     },
     0, 0, ""},
    {"GetItemsFromHash_replacing_old_arrays", kHashesArea,
     [](Case& c) {
       fillHashes(c);
       c.expected = c.snapshot();
       c.first = c.runtime.newStringArray({"old key 1", "old key 2"});
       c.second = c.runtime.newStringArray({"old item"});
       c.expect<StringArrayDelivery>("keys", &c.first, kKeysInOrder);
       c.expect<ItemArrayDelivery>("items", &c.second, kItemsInKeyOrder);
     },
     [](Case& c) {
       c.call(&ExportTable::vexuGetItemsFromHash, "rt.hash", &c.first, &c.second);
       return kNoAnswer;
     },
     kNoAnswer, 0, ""},
    {"GetItemsFromHash_items_only", kHashesArea,
     [](Case& c) {
       fillHashes(c);
       c.expected = c.snapshot();
       c.second = c.runtime.newStringArray({"old item"});
       c.expect<ItemArrayDelivery>("items", &c.second, kItemsInKeyOrder);
     },
     [](Case& c) {
       // No key variable: the keys go nowhere, the items still come.
       c.call(&ExportTable::vexuGetItemsFromHash, "rt.hash", nullptr, &c.second);
       return kNoAnswer;
     },
     kNoAnswer, 1, "null key variable pointer"},
    {"GetItemsFromHash_of_a_missing_hash_into_null", kHashesArea,
     [](Case& c) {
       fillHashes(c);
       c.expected = c.snapshot();
       c.expect<StringArrayDelivery>("keys", &c.first, Strings{});
       c.expect<ItemArrayDelivery>("items", &c.second, Strings{});
     },
     [](Case& c) {
       c.call(&ExportTable::vexuGetItemsFromHash, "rt.missing", &c.first, &c.second);
       return kNoAnswer;
     },
     kNoAnswer, 0, ""},
    {"GetMapNames_replacing_an_old_array", kHashesArea,
     [](Case& c) {
       fillHashes(c);
       c.expected = c.snapshot();
       c.first = c.runtime.newStringArray({"old"});
       c.expect<StringArrayDelivery>("names", &c.first,
                                     Strings{"B", "rt.hash", "rt.hash.other", "~"});
     },
     [](Case& c) {
       c.call(&ExportTable::vexuGetMapNames, &c.first);
       return kNoAnswer;
     },
     kNoAnswer, 0, ""},
};

class RuntimeRefusalSweep : public StandinTest,
                            public ::testing::WithParamInterface<RuntimeScenario> {
 protected:
  void TearDown() override {
    clearRegistry(call, allWatched);
    StandinTest::TearDown();
  }

  // One run with the `nth` call of `kind` refused; `refused` tells whether
  // the export made that many calls of the kind (the refusal happened).
  void runOnce(Refusal kind, int64_t nth, bool& refused) {
    const RuntimeScenario& scenario = GetParam();
    const int64_t liveBefore = runtime.liveHandleCount();
    RegistryState expected;
    {
      Case c(call);
      scenario.prepare(c);
      allWatched = c.watched;
      ASSERT_FALSE(HasFatalFailure());

      runtime.reset();
      if (kind == Refusal::kAllocation) {
        runtime.failAllocation(nth);
      } else {
        runtime.failResize(nth);
      }
      const int32_t answer = scenario.run(c);
      const int64_t made = kind == Refusal::kAllocation
                               ? calls(kZkrtAllocHandle)
                               : calls(kZkrtResizeHandle) + calls(kZkrtResizeArray);
      const int64_t misuses = runtime.misuseCount();
      runtime.reset();  // disarms the refusal before anything is read back
      refused = made >= nth;

      EXPECT_EQ(misuses, 0) << "the export misused the runtime";
      if (scenario.answer != kNoAnswer) {
        EXPECT_EQ(answer, scenario.answer);
      }
      // The refusal belongs to the delivery whose calls cover position nth;
      // the deliveries before it were clean, the ones after it too.
      int64_t position = nth;
      bool modelled = false;
      for (const auto& delivery : c.deliveries) {
        const int64_t cost = delivery->calls(kind);
        if (!modelled && position <= cost) {
          delivery->check(kind, position);
          modelled = true;
        } else {
          if (!modelled) position -= cost;
          delivery->check(kind, 0);
        }
      }
      EXPECT_EQ(refused, modelled) << made << " runtime " << refusalName(kind)
                                   << " calls, not the number a clean write makes";
      expected = c.expected;
      // The caller frees what it holds (the case's destructor) ...
    }
    // ... and then holds nothing live that it did not hold before.
    EXPECT_EQ(runtime.liveHandleCount(), liveBefore) << "runtime handles leaked";
    // A refusal only ever concerns the caller's copy of a result: the
    // registry holds exactly what the operation stores.
    EXPECT_EQ(readRegistry(call, allWatched), expected);
    clearRegistry(call, allWatched);
  }

  ExportCalls call{loadedExports()};
  WatchedNames allWatched;
};

TEST_P(RuntimeRefusalSweep, EveryRefusalLeavesCallerAndRegistryWhole) {
  const RuntimeScenario& scenario = GetParam();
  int64_t refusals[2] = {0, 0};
  int64_t runs = 0;
  for (const Refusal kind : {Refusal::kAllocation, Refusal::kResize}) {
    for (int64_t nth = 1;; ++nth) {
      ASSERT_LE(nth, kLongestSweep) << "the export kept calling the runtime";
      SCOPED_TRACE(std::string(refusalName(kind)) + " " + std::to_string(nth) + " refused");
      bool refused = false;
      ++runs;
      runOnce(kind, nth, refused);
      if (HasFatalFailure()) return;
      if (!refused) break;
      ++refusals[kind == Refusal::kAllocation ? 0 : 1];
    }
  }
  std::string kinds;
  if (refusals[0] > 0) kinds = "runtime allocation refused";
  if (refusals[1] > 0) kinds += std::string(kinds.empty() ? "" : "; ") + "runtime resize refused";
  recordReliability({scenario.area, 1, call.made(), refusals[0] + refusals[1], kinds,
                     scenario.badInputs * runs, scenario.badInputKinds});
}

INSTANTIATE_TEST_SUITE_P(Exports, RuntimeRefusalSweep, ::testing::ValuesIn(kScenarios),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace dorvaneu_test
