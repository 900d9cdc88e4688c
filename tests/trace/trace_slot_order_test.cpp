// The order of iTraceDestination's virtual slots is a contract with whatever
// calls through the table. Every operation is called both through an
// iTraceDestination& and straight through its slot in the table, and the
// slot number is read from the member pointer (this ABI encodes a virtual
// member pointer as 1 + the slot's byte offset; the destructor takes two
// entries, complete and deleting, so operation n of the interface's order
// sits in entry n for n >= 2).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <new>
#include <ostream>
#include <string>
#include <vector>

#include "trace/console_trace_destination.h"
#include "trace/trace_destination.h"
#include "trace/trace_printf.h"

namespace nDORVANE100::nKVOMAL000 {
namespace {

// kNone is the starting value of each run, so a call that reaches no recording override fails the
// comparison. Each other value is stored by exactly one override of RecordingDestination, and a
// SlotCase names the one it expects.
enum class tOperation {
  kNone,
  kDestructor,
  kWriteBounded,
  kWrite,
  kReserved1,
  kGetConfiguration,
  kIsAvailable,
  kReserved2,
  kGetOutputFunctionName
};

// Records which of its operations ran.
class RecordingDestination final : public iTraceDestination {
 public:
  explicit RecordingDestination(tOperation& ran) : ran_(ran) {}
  ~RecordingDestination() override { ran_ = tOperation::kDestructor; }
  iTraceDestination& write(const char*, uint32_t) override {
    ran_ = tOperation::kWriteBounded;
    return *this;
  }
  iTraceDestination& write(const char*) override {
    ran_ = tOperation::kWrite;
    return *this;
  }
  void reserved1() override { ran_ = tOperation::kReserved1; }
  // Hands the buffer back without touching it or the other arguments, so the cases below may pass
  // null.
  char* getConfiguration(char* buffer, uint32_t, uint32_t*) override {
    ran_ = tOperation::kGetConfiguration;
    return buffer;
  }
  int32_t isAvailable() override {
    ran_ = tOperation::kIsAvailable;
    return 0;
  }
  void reserved2() override { ran_ = tOperation::kReserved2; }
  const char* getOutputFunctionName() override {
    ran_ = tOperation::kGetOutputFunctionName;
    return "recording";
  }

 private:
  // Refers to a variable of the test, which must outlive the object: the destructor's mark is read
  // after the object is gone.
  tOperation& ran_;
};

// The ABI keeps the table pointer in the first word of a polymorphic object, so copying that one
// word yields the table's address. memcpy avoids reading the object through an unrelated pointer
// type.
void* const* tableOf(iTraceDestination& object) {
  void* const* table;
  std::memcpy(&table, &object, sizeof(table));
  return table;
}

// Calls entry `entry` of `object`'s table as the ABI does: `this` first.
// References come back as pointers.
template <typename Result, typename... Arguments>
Result callEntry(iTraceDestination& object, size_t entry, Arguments... arguments) {
  using Function = Result (*)(iTraceDestination*, Arguments...);
  // A table entry carries no type, so the compiler cannot check this signature. Result and
  // Arguments must match the operation's real ones, with a returned reference spelled as a
  // pointer.
  Function function;
  std::memcpy(&function, &tableOf(object)[entry], sizeof(function));
  return function(&object, arguments...);
}

// With 8-byte pointers, the operation in entry 5 lies at byte offset 40 and is encoded as 41: 41 %
// 8 is 1, and (41 - 1) / 8 gives 5.
template <typename Member>
size_t slotEntry(Member member) {
  // A member pointer here is two words, the encoded function and an adjustment to `this`. Only the
  // first is copied below.
  static_assert(sizeof(Member) == 2 * sizeof(uintptr_t));
  uintptr_t encoded;
  std::memcpy(&encoded, &member, sizeof(encoded));
  EXPECT_EQ(encoded % sizeof(void*), 1u) << "not a virtual member pointer";
  return (encoded - 1) / sizeof(void*);
}

using Call = std::function<void(iTraceDestination&)>;

struct SlotCase {
  const char* label;
  // The destructor is position 1 but fills entries 0 and 1, so position and entry number agree
  // from 2 on.
  size_t order;  // position in the interface's order, from 1
  tOperation operation;
  // C++ gives no way to take a destructor's address, hence the 0, which the test does not compare.
  size_t memberEntry;  // entry read from the member pointer; 0 for the destructor
  Call throughReference;
  Call throughTable;
};

// GoogleTest finds this by argument-dependent lookup and prints the label in place of the raw
// bytes of the case.
void PrintTo(const SlotCase& c, std::ostream* out) { *out << c.label; }

class SlotOrder : public ::testing::TestWithParam<SlotCase> {};

TEST_P(SlotOrder, EachSlotRunsItsOperation) {
  const SlotCase& c = GetParam();
  if (c.operation != tOperation::kDestructor) {
    EXPECT_EQ(c.memberEntry, c.order);
  }

  // Each route gets a fresh object and a fresh `ran`, so the first call cannot make the second one
  // pass.
  for (const Call* call : {&c.throughReference, &c.throughTable}) {
    SCOPED_TRACE(call == &c.throughReference ? "through a reference" : "through the table");
    tOperation ran = tOperation::kNone;
    // The destructor case ends the object's life itself. Raw storage with placement new keeps the
    // compiler from destroying it a second time at the end of the scope, and nothing has to be
    // freed.
    alignas(RecordingDestination) unsigned char storage[sizeof(RecordingDestination)];
    auto* object = new (storage) RecordingDestination(ran);
    (*call)(*object);
    EXPECT_EQ(ran, c.operation);
    // Comes after the comparison because the destructor overwrites `ran`. An object already
    // destroyed by the call is left alone.
    if (ran != tOperation::kDestructor) object->~RecordingDestination();
  }
}

using WriteBounded = iTraceDestination& (iTraceDestination::*)(const char*, uint32_t);
using WriteWhole = iTraceDestination& (iTraceDestination::*)(const char*);

// Labels become test names, so they must be unique and use only letters, digits and underscores.
// The table lambdas spell their entry numbers out instead of using slotEntry, so the two ways of
// finding a slot check each other.
INSTANTIATE_TEST_SUITE_P(
    Trace, SlotOrder,
    ::testing::Values(
        SlotCase{"destructor", 1, tOperation::kDestructor, 0,
                 [](iTraceDestination& d) { d.~iTraceDestination(); },
                 [](iTraceDestination& d) { callEntry<void>(d, 0); }},
        SlotCase{"write_with_maximum_length", 2, tOperation::kWriteBounded,
                 slotEntry(static_cast<WriteBounded>(&iTraceDestination::write)),
                 [](iTraceDestination& d) { d.write("x", 1); },
                 [](iTraceDestination& d) {
                   callEntry<iTraceDestination*, const char*, uint32_t>(d, 2, "x", 1);
                 }},
        SlotCase{
            "write", 3, tOperation::kWrite,
            slotEntry(static_cast<WriteWhole>(&iTraceDestination::write)),
            [](iTraceDestination& d) { d.write("x"); },
            [](iTraceDestination& d) { callEntry<iTraceDestination*, const char*>(d, 3, "x"); }},
        SlotCase{"reserved1", 4, tOperation::kReserved1, slotEntry(&iTraceDestination::reserved1),
                 [](iTraceDestination& d) { d.reserved1(); },
                 [](iTraceDestination& d) { callEntry<void>(d, 4); }},
        SlotCase{"getConfiguration", 5, tOperation::kGetConfiguration,
                 slotEntry(&iTraceDestination::getConfiguration),
                 [](iTraceDestination& d) { d.getConfiguration(nullptr, 0, nullptr); },
                 [](iTraceDestination& d) {
                   // The argument types are spelled out because deduction would turn nullptr into
                   // std::nullptr_t and 0 into int, giving a signature other than the operation's.
                   callEntry<char*, char*, uint32_t, uint32_t*>(d, 5, nullptr, 0, nullptr);
                 }},
        SlotCase{"isAvailable", 6, tOperation::kIsAvailable,
                 slotEntry(&iTraceDestination::isAvailable),
                 [](iTraceDestination& d) { d.isAvailable(); },
                 [](iTraceDestination& d) { callEntry<int32_t>(d, 6); }},
        SlotCase{"reserved2", 7, tOperation::kReserved2, slotEntry(&iTraceDestination::reserved2),
                 [](iTraceDestination& d) { d.reserved2(); },
                 [](iTraceDestination& d) { callEntry<void>(d, 7); }},
        SlotCase{"getOutputFunctionName", 8, tOperation::kGetOutputFunctionName,
                 slotEntry(&iTraceDestination::getOutputFunctionName),
                 [](iTraceDestination& d) { d.getOutputFunctionName(); },
                 [](iTraceDestination& d) { callEntry<const char*>(d, 8); }}),
    [](const auto& info) { return std::string(info.param.label); });

// The console destination's table: each entry does the console's work.
class ConsoleDestinationTable : public ::testing::Test {
 protected:
  // The output hook is global and the list of texts is static, so both outlive a single test: the
  // hook is saved for TearDown and the list emptied before use.
  void SetUp() override {
    savedOutput_ = gTraceOutput;
    outputs().clear();
    gTraceOutput = [](const char* text) { outputs().emplace_back(text); };
  }
  void TearDown() override { gTraceOutput = savedOutput_; }
  // Static so that the hook's lambda, which captures nothing, can reach the list without a fixture
  // object.
  static std::vector<std::string>& outputs() {
    static std::vector<std::string> texts;
    return texts;
  }

  tConsoleTraceDestination destination_;

 private:
  tTraceOutputFunction savedOutput_ = nullptr;
};

TEST_F(ConsoleDestinationTable, EntriesDoTheConsoleWork) {
  iTraceDestination& d = destination_;
  // The limit of 3 cuts "abcdef" to "abc". The extra parentheses keep the commas between template
  // arguments from splitting the macro's arguments.
  EXPECT_EQ((callEntry<iTraceDestination*, const char*, uint32_t>(d, 2, "abcdef", 3)), &d);
  // The text must arrive with its "%s" intact, which shows that it is not expanded as a format
  // string.
  EXPECT_EQ((callEntry<iTraceDestination*, const char*>(d, 3, "a%sb")), &d);
  EXPECT_EQ(outputs(), (std::vector<std::string>{"abc", "a%sb"}));

  char buffer[64];
  uint32_t required = 0;
  // The configuration text has 19 characters, so the returned pointer stands on its terminator,
  // while `required` counts the terminator too and is 20.
  EXPECT_EQ((callEntry<char*, char*, uint32_t, uint32_t*>(d, 5, buffer, 64u, &required)),
            buffer + 19);
  EXPECT_STREQ(buffer, " --destination omal");
  EXPECT_EQ(required, 20u);
  // The recording class returns 0 here, so the 1 comes from the console destination's own
  // override.
  EXPECT_EQ(callEntry<int32_t>(d, 6), 1);
  EXPECT_STREQ(callEntry<const char*>(d, 8), "vosdbg_printf");
}

}  // namespace
}  // namespace nDORVANE100::nKVOMAL000
