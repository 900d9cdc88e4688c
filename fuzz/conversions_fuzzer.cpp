// Fuzz target: the conversions between runtime blocks and the library's own
// strings and lists (convert/nZKConvert.h, the steps behind them, and
// the byte-exact item conversions of the hashes).
//
// Each input is a sequence of conversion calls on runtime blocks built from
// the input: null handles, handles without data, strings and arrays stating
// any length or count (negative, zero, shorter than the block, with slack
// after it), elements beyond an array's count, sizes past what a 32-bit
// field can state, status records that already hold a warning or an error,
// and a runtime that refuses the nth allocation or resize. Every call is
// checked against the documented outcome: what is read, what is written and
// read back, what is freed and what must stay live. After every input the
// target frees everything that is left and the stand-in must report no
// misuse and no live handle beyond those it had before.
//
// Blocks always hold at least what they state: a block stating more bytes
// than it has is something a runtime never hands over, and the conversions
// trust the stated length (as they trust the runtime).
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "convert/item_conversion.h"
#include "convert/nZKConvert.h"
#include "convert/nZKInternalUtils.h"
#include "frame/status.h"
#include "support/checked_round.h"
#include "support/fuzz_check.h"
#include "support/fault_tally.h"
#include "support/input_reader.h"
#include "support/standin_module.h"

namespace dorvaneu_fuzz {
namespace {

using nDORVANE100::kStatusRuntimeRefused;
using nDORVANE100::tStatus;

constexpr int kMaxCallsPerInput = 48;
constexpr size_t kMaxBytes = 64;    // of one string built from the input
constexpr size_t kMaxElements = 8;  // of one array built from the input
constexpr uint32_t kMaxSlack = 24;  // bytes or slots after what a block states
constexpr uint32_t kRecordedLineOfTest = 9999;

// A runtime string built from the input, with what the conversions must make
// of it.
struct CraftedString {
  HostStringHandle handle = nullptr;
  int32_t length = 0;
  std::string item;  // all the bytes the length states: what an item reads
  std::string text() const { return std::string(withoutTrailingNul(item)); }
};

// A runtime array of strings built from the input. Element handles at or
// after the stated count (`owned`) are not elements: they stay the target's.
struct CraftedArray {
  HostStringArrayHandle handle = nullptr;    // the variable handed to the library
  HostStringArrayHandle original = nullptr;  // what the target put into it
  bool isNull = false;
  std::vector<CraftedString> covered;  // one per counted slot (null slots included)
  std::vector<CraftedString> owned;    // handles placed beyond the count
};

class ConversionRound {
 public:
  explicit ConversionRound(InputReader& input)
      : runtime_(StandinModule::instance()), input_(input) {}

  void run() {
    for (int call = 0; call < kMaxCallsPerInput && !input_.exhausted(); ++call) {
      switch (input_.choice(12)) {
        case 0:
          readString();
          break;
        case 1:
          readStringArray();
          break;
        case 2:
          writeString();
          break;
        case 3:
          writeStringArray();
          break;
        case 4:
          writeU32Array();
          break;
        case 5:
          writeOversized();
          break;
        case 6:
          readItem();
          break;
        case 7:
          writeItem();
          break;
        case 8:
          readItemArray();
          break;
        case 9:
          writeItemArray();
          break;
        case 10:
          roundTripString();
          break;
        default:
          erroredRecordChangesNothing();
          break;
      }
    }
  }

 private:
  // ---- Building runtime data from the input.

  CraftedString craftString(bool allowNull = true) {
    CraftedString s;
    const uint32_t kind = input_.choice(allowNull ? 8 : 6);
    if (kind >= 6) return s;  // null handle
    if (kind == 5) {
      s.handle = runtime_.withoutData<HostStringHandle>();
      return s;
    }
    const std::string bytes = input_.bytes(kMaxBytes);
    const uint32_t slack = input_.choice(kMaxSlack + 1);
    switch (input_.choice(6)) {
      case 0:
        s.length = 0;
        break;
      case 1:  // negative: reads as empty
        s.length = static_cast<int32_t>(input_.u32() | 0x80000000u);
        break;
      case 2:  // shorter than what the block holds
        s.length = static_cast<int32_t>(input_.choice(static_cast<uint32_t>(bytes.size()) + 1));
        break;
      default:
        s.length = static_cast<int32_t>(bytes.size());
        break;
    }
    s.handle = runtime_.newString(bytes, s.length, slack);
    if (s.length > 0) s.item = bytes.substr(0, static_cast<size_t>(s.length));
    return s;
  }

  CraftedArray craftArray() {
    CraftedArray a;
    const uint32_t kind = input_.choice(8);
    if (kind == 7) {
      a.isNull = true;
      return a;
    }
    if (kind == 6) {
      a.handle = a.original = runtime_.withoutData<HostStringArrayHandle>();
      return a;
    }
    std::vector<CraftedString> elements(input_.choice(kMaxElements + 1));
    for (CraftedString& element : elements) element = craftString();
    int32_t count;
    switch (input_.choice(5)) {
      case 0:  // negative: reads as empty, every handle stays the caller's
        count = static_cast<int32_t>(input_.u32() | 0x80000000u);
        break;
      case 1:  // fewer than the handles placed
        count = static_cast<int32_t>(input_.choice(static_cast<uint32_t>(elements.size()) + 1));
        break;
      case 2:  // more: the slots after the placed handles are null
        count = static_cast<int32_t>(elements.size() + input_.choice(kMaxSlack + 1));
        break;
      default:
        count = static_cast<int32_t>(elements.size());
        break;
    }
    const size_t counted = count > 0 ? static_cast<size_t>(count) : 0;
    const uint32_t slots =
        static_cast<uint32_t>(std::max(counted, elements.size())) + input_.choice(4);
    std::vector<HostStringHandle> handles;
    for (const CraftedString& element : elements) handles.push_back(element.handle);
    a.handle = a.original = runtime_.newStringArray(handles, count, slots);
    for (size_t i = 0; i < counted; ++i) {
      a.covered.push_back(i < elements.size() ? elements[i] : CraftedString{});
    }
    for (size_t i = counted; i < elements.size(); ++i) a.owned.push_back(elements[i]);
    return a;
  }

  std::vector<std::string> craftList() {
    std::vector<std::string> list(input_.choice(kMaxElements + 1));
    for (std::string& s : list) s = input_.bytes(kMaxBytes);
    return list;
  }

  // A fresh record, or one that already holds a warning.
  tStatus craftWorkingRecord() {
    tStatus status;
    if (input_.choice(4) == 0) status.code = 7;
    return status;
  }

  // ---- Faults: the next allocation or resize the runtime is asked for.

  struct ArmedFault {
    int64_t nth = 0;
    bool resize = false;
    int64_t callsBefore = 0;
  };

  ArmedFault armFault() {
    ArmedFault fault;
    const uint32_t kind = input_.choice(4);
    if (kind >= 2) return fault;
    fault.nth = 1 + input_.choice(4);
    fault.resize = kind == 1;
    fault.callsBefore =
        fault.resize ? runtime_.resizeCalls() : runtime_.callCount(kZkrtAllocHandle);
    if (fault.resize) {
      runtime_.failResize(fault.nth);
    } else {
      runtime_.failAllocation(fault.nth);
    }
    return fault;
  }

  // Disarms the fault; answers whether it struck.
  bool disarm(const ArmedFault& fault) {
    runtime_.failAllocation(0);
    runtime_.failResize(0);
    if (fault.nth == 0) return false;
    const int64_t calls =
        (fault.resize ? runtime_.resizeCalls() : runtime_.callCount(kZkrtAllocHandle)) -
        fault.callsBefore;
    const bool struck = calls >= fault.nth;
    if (struck) FaultTally::count();
    return struck;
  }

  // ---- Releasing what the target holds.

  void release(const CraftedString& s) {
    if (s.handle != nullptr) runtime_.free(s.handle);
  }
  // The caller's array as the target built it: nothing of it was freed.
  void release(const CraftedArray& a) {
    if (a.isNull) return;
    for (const CraftedString& s : a.covered) release(s);
    for (const CraftedString& s : a.owned) release(s);
    runtime_.free(a.original);
  }
  // After the library replaced the caller's array: the old array and every
  // element its count covered must be gone, the handles beyond the count
  // must still be live (and are released here).
  void checkReplacedAndRelease(const CraftedArray& a) {
    if (a.isNull) return;
    FUZZ_CHECK(!runtime_.isLive(a.original), "the caller's old array was not freed");
    for (const CraftedString& s : a.covered) {
      FUZZ_CHECK(s.handle == nullptr || !runtime_.isLive(s.handle),
                 "an element of the caller's old array was not freed");
    }
    for (const CraftedString& s : a.owned) {
      FUZZ_CHECK(s.handle == nullptr || runtime_.isLive(s.handle),
                 "a handle beyond the array's count was freed");
      release(s);
    }
  }

  static void checkRefused(const tStatus& status, uint32_t line) {
    FUZZ_CHECK(status.code == kStatusRuntimeRefused && status.line == line,
               "expected code -50352 at line %u, got %d at line %u", line, status.code,
               status.line);
  }

  // ---- The calls.

  void readString() {
    CraftedString s = craftString();
    tStatus status = craftWorkingRecord();
    const int32_t code = status.code;
    std::string out = "left over";
    const int64_t calls = runtime_.runtimeCalls();
    nDORVANE100::ReadHostString(&s.handle, out, status);
    FUZZ_CHECK(out == s.text(), "ReadHostString read the wrong bytes");
    FUZZ_CHECK(status.code == code, "ReadHostString recorded something");
    FUZZ_CHECK(runtime_.runtimeCalls() == calls, "ReadHostString called the runtime");
    release(s);
  }

  void readStringArray() {
    CraftedArray a = craftArray();
    const bool nullPointer = input_.choice(8) == 0;
    tStatus status = craftWorkingRecord();
    const int32_t code = status.code;
    std::vector<std::string> out(input_.choice(3), "left over");
    nDORVANE100::ReadHostStringArray(nullPointer ? nullptr : &a.handle, out, status);
    std::vector<std::string> expected;
    if (!nullPointer) {
      for (const CraftedString& s : a.covered) expected.push_back(s.text());
    }
    FUZZ_CHECK(out == expected, "ReadHostStringArray read the wrong list");
    FUZZ_CHECK(status.code == code, "ReadHostStringArray recorded something");
    release(a);
  }

  void writeString() {
    const std::string in = input_.bytes(kMaxBytes);
    CraftedString s = craftString();
    const HostStringHandle before = s.handle;
    tStatus status = craftWorkingRecord();
    const int32_t code = status.code;
    const ArmedFault fault = armFault();
    nDORVANE100::WriteHostString(in, &s.handle, status);
    const bool struck = disarm(fault);
    FUZZ_CHECK(before == nullptr || s.handle == before,
               "WriteHostString replaced the caller's handle");
    if (!struck) {
      FUZZ_CHECK(status.code == code, "WriteHostString recorded %d without a refusal", status.code);
      bool missing = false;
      const std::string written = runtime_.writtenString(s.handle, missing);
      FUZZ_CHECK(!missing, "WriteHostString left no string");
      FUZZ_CHECK(written == withoutTrailingNul(in), "WriteHostString wrote the wrong bytes");
      FUZZ_CHECK(runtime_.blockBytes(reinterpret_cast<void**>(s.handle)) >=
                     static_cast<int64_t>(4 + written.size()),
                 "the block is smaller than the string it holds");
    } else if (in.empty()) {
      FUZZ_CHECK(status.code == code, "writing the empty string recorded a refusal");
    } else {
      FUZZ_CHECK(status.code == kStatusRuntimeRefused, "a refusal was not recorded");
    }
    FUZZ_CHECK(s.handle == nullptr || runtime_.isLive(s.handle),
               "WriteHostString left a dead handle in the variable");
    release(s);
  }

  void writeStringArray() {
    const std::vector<std::string> in = craftList();
    CraftedArray a = craftArray();
    const bool nullPointer = input_.choice(8) == 0;
    tStatus status = craftWorkingRecord();
    const int32_t code = status.code;
    const ArmedFault fault = armFault();
    nDORVANE100::WriteHostStringArray(in, nullPointer ? nullptr : &a.handle, status);
    const bool struck = disarm(fault);
    if (nullPointer) {
      checkRefused(status, 516);
      release(a);
      return;
    }
    checkReplacedAndRelease(a);
    // A refused fill of an empty element is not recorded (its fresh element
    // already reads as the empty string): an array without a recorded
    // failure must be complete.
    if (!struck || !status.holdsError()) {
      FUZZ_CHECK(status.code == code, "WriteHostStringArray recorded %d without a refusal",
                 status.code);
      FUZZ_CHECK(a.handle != nullptr && *a.handle != nullptr, "no new array");
      FUZZ_CHECK(StandinModule::countOf(a.handle) == static_cast<int32_t>(in.size()),
                 "the new array states the wrong count");
      for (size_t i = 0; i < in.size(); ++i) {
        bool missing = false;
        const std::string written =
            runtime_.writtenString(StandinModule::element(a.handle, i), missing);
        FUZZ_CHECK(!missing, "element %zu of the new array has no string", i);
        FUZZ_CHECK(written == withoutTrailingNul(in[i]), "element %zu holds the wrong bytes", i);
      }
      // What was written reads back as the same list, less the trailing NUL
      // that reading drops once more.
      std::vector<std::string> back;
      tStatus readStatus;
      nDORVANE100::ReadHostStringArray(&a.handle, back, readStatus);
      FUZZ_CHECK(back.size() == in.size(), "the written array reads back with another count");
      for (size_t i = 0; i < in.size(); ++i) {
        FUZZ_CHECK(back[i] == withoutTrailingNul(withoutTrailingNul(in[i])),
                   "element %zu reads back wrong", i);
      }
    } else {
      FUZZ_CHECK(status.code == kStatusRuntimeRefused, "a refusal was not recorded");
    }
    FUZZ_CHECK(a.handle == nullptr || runtime_.isLive(a.handle),
               "a dead handle was left in the variable");
    runtime_.freeStringArray(a.handle);
  }

  void writeU32Array() {
    std::vector<uint32_t> in(input_.choice(17));
    for (uint32_t& n : in) n = input_.u32();
    const uint32_t kind = input_.choice(8);
    const bool nullPointer = kind == 0;
    HostU32ArrayHandle array = nullptr;
    if (kind == 1) {
      array = runtime_.withoutData<HostU32ArrayHandle>();
    } else if (kind >= 4) {
      std::vector<uint32_t> old(input_.choice(9), 0xC0FFEEu);
      int32_t count = static_cast<int32_t>(old.size());
      if (input_.choice(3) == 0) count = static_cast<int32_t>(input_.u32() | 0x80000000u);
      array = runtime_.newU32Array(old, count);
    }
    const HostU32ArrayHandle before = array;
    tStatus status = craftWorkingRecord();
    const int32_t code = status.code;
    const ArmedFault fault = armFault();
    nDORVANE100::WriteHostU32Array(in, nullPointer ? nullptr : &array, status);
    const bool struck = disarm(fault);
    if (nullPointer) {
      checkRefused(status, 697);
    } else if (!struck) {
      FUZZ_CHECK(status.code == code, "WriteHostU32Array recorded %d without a refusal",
                 status.code);
      FUZZ_CHECK(before == nullptr || array == before,
                 "WriteHostU32Array replaced the caller's handle");
      FUZZ_CHECK(array != nullptr && *array != nullptr, "no array");
      FUZZ_CHECK(StandinModule::countOf(array) == static_cast<int32_t>(in.size()),
                 "the array states the wrong count");
      FUZZ_CHECK(StandinModule::u32s(array) == in, "the array holds the wrong numbers");
    } else {
      checkRefused(status, 697);
    }
    if (array != nullptr) {
      FUZZ_CHECK(runtime_.isLive(array), "a dead handle was left in the variable");
      runtime_.free(array);
    }
  }

  // Sizes no 32-bit field can state, given without the memory behind them:
  // nothing of the bytes may be read, the refusal is recorded at once.
  void writeOversized() {
    const uint64_t size = nDORVANE100::kLargestHostCount + 1 + (input_.u64() >> 1);
    const char byte = 'x';
    const uint32_t number = 7;
    if (input_.choice(2) == 0) {
      CraftedString s = craftString();
      const HostStringHandle before = s.handle;
      tStatus status;
      nDORVANE100::WriteHostStringBytes(&byte, size, &s.handle, status);
      checkRefused(status, 47);
      FUZZ_CHECK(before == nullptr || s.handle == before, "the caller's handle was replaced");
      bool missing = false;
      const std::string written = runtime_.writtenString(s.handle, missing);
      FUZZ_CHECK(!missing && written.empty(), "an over-long string did not leave it empty");
      release(s);
    } else {
      std::vector<uint32_t> old(input_.choice(5), 0xC0FFEEu);
      HostU32ArrayHandle array = input_.choice(2) == 0
                                     ? nullptr
                                     : runtime_.newU32Array(old, static_cast<int32_t>(old.size()));
      const HostU32ArrayHandle before = array;
      const int64_t calls = runtime_.runtimeCalls();
      tStatus status;
      nDORVANE100::WriteHostU32Numbers(&number, size, &array, status);
      checkRefused(status, 47);
      FUZZ_CHECK(array == before && runtime_.runtimeCalls() == calls,
                 "an over-long list changed the caller's array");
      if (array != nullptr) {
        FUZZ_CHECK(StandinModule::u32s(array) == old, "an over-long list changed the numbers");
        runtime_.free(array);
      }
    }
  }

  void readItem() {
    CraftedString s = craftString();
    std::string out = "left over";
    nDORVANE100::ReadHostItem(s.handle, out);
    FUZZ_CHECK(out == s.item, "ReadHostItem read the wrong bytes");
    const nDORVANE100::tHostItemCopy copy(s.handle);
    FUZZ_CHECK(copy.view() == s.item, "tHostItemCopy copied the wrong bytes");
    release(s);
  }

  void writeItem() {
    std::string item = input_.bytes(kMaxBytes);
    // Items past the inline buffer of tHostItemCopy, now and then.
    if (input_.choice(4) == 0) item.append(300, item.empty() ? '\0' : item.back());
    CraftedString s = craftString();
    const ArmedFault fault = armFault();
    const int64_t calls = runtime_.runtimeCalls();
    const bool written = nDORVANE100::WriteHostItem(item, s.handle);
    const bool struck = disarm(fault);
    if (s.handle == nullptr) {
      FUZZ_CHECK(!written && runtime_.runtimeCalls() == calls,
                 "WriteHostItem wrote through a null handle");
      return;
    }
    if (!struck) {
      FUZZ_CHECK(written, "WriteHostItem failed without a refusal");
      FUZZ_CHECK(*s.handle != nullptr && StandinModule::stringBytes(s.handle) == item &&
                     StandinModule::countOf(s.handle) == static_cast<int32_t>(item.size()),
                 "WriteHostItem wrote the wrong bytes");
      std::string back;
      nDORVANE100::ReadHostItem(s.handle, back);
      FUZZ_CHECK(back == item, "a written item reads back wrong");
    } else {
      FUZZ_CHECK(!written, "WriteHostItem answered yes to a refused resize");
    }
    FUZZ_CHECK(runtime_.isLive(s.handle), "the caller's string died");
    release(s);
  }

  void readItemArray() {
    CraftedArray a = craftArray();
    const bool nullPointer = input_.choice(8) == 0;
    std::vector<std::string> out(input_.choice(3), "left over");
    nDORVANE100::ReadHostItemArray(nullPointer ? nullptr : &a.handle, out);
    std::vector<std::string> expected;
    if (!nullPointer) {
      for (const CraftedString& s : a.covered) expected.push_back(s.item);
    }
    FUZZ_CHECK(out == expected, "ReadHostItemArray read the wrong items");
    release(a);
  }

  void writeItemArray() {
    const std::vector<std::string> items = craftList();
    CraftedArray a = craftArray();
    const bool nullPointer = input_.choice(8) == 0;
    const ArmedFault fault = armFault();
    const int64_t calls = runtime_.runtimeCalls();
    nDORVANE100::WriteHostItemArray(items, nullPointer ? nullptr : &a.handle);
    if (nullPointer) {
      FUZZ_CHECK(runtime_.runtimeCalls() == calls, "a null pointer made runtime calls");
      disarm(fault);
      release(a);
      return;
    }
    const bool struck = disarm(fault);
    checkReplacedAndRelease(a);
    if (!struck) {
      FUZZ_CHECK(a.handle != nullptr && *a.handle != nullptr, "no new item array");
      FUZZ_CHECK(StandinModule::countOf(a.handle) == static_cast<int32_t>(items.size()),
                 "the item array states the wrong count");
      std::vector<std::string> back;
      nDORVANE100::ReadHostItemArray(&a.handle, back);
      FUZZ_CHECK(back == items, "the item array reads back wrong");
    }
    FUZZ_CHECK(a.handle == nullptr || runtime_.isLive(a.handle),
               "a dead handle was left in the variable");
    runtime_.freeStringArray(a.handle);
  }

  // A string read from a block, written into a fresh one and read again
  // keeps its bytes up to the trailing NULs the two conversions drop.
  void roundTripString() {
    CraftedString s = craftString();
    std::string text;
    tStatus status;
    nDORVANE100::ReadHostString(&s.handle, text, status);
    HostStringHandle copy = nullptr;
    nDORVANE100::WriteHostString(text, &copy, status);
    std::string again;
    nDORVANE100::ReadHostString(&copy, again, status);
    FUZZ_CHECK(status.code == 0, "a round trip recorded %d", status.code);
    // Writing drops one trailing NUL, reading the copy one more.
    FUZZ_CHECK(again == withoutTrailingNul(withoutTrailingNul(text)),
               "a round trip changed the text");
    release(s);
    runtime_.free(copy);
  }

  // A record that already holds an error makes every conversion return at
  // once: no runtime call, no output, the record as it was.
  void erroredRecordChangesNothing() {
    tStatus status;
    nDORVANE100::recordCode(status, -1, "earlier", kRecordedLineOfTest);
    tStatus copy = status;
    CraftedString s = craftString();
    CraftedArray a = craftArray();
    HostU32ArrayHandle numbers = nullptr;
    const HostStringHandle stringBefore = s.handle;
    const HostStringArrayHandle arrayBefore = a.handle;
    const std::string in = input_.bytes(kMaxBytes);
    std::string out = "left over";
    std::vector<std::string> list(1, "left over");
    const int64_t calls = runtime_.runtimeCalls();
    switch (input_.choice(5)) {
      case 0:
        nDORVANE100::ReadHostString(&s.handle, out, status);
        break;
      case 1:
        nDORVANE100::WriteHostString(in, &s.handle, status);
        break;
      case 2:
        nDORVANE100::ReadHostStringArray(&a.handle, list, status);
        break;
      case 3:
        nDORVANE100::WriteHostStringArray({in}, &a.handle, status);
        break;
      default:
        nDORVANE100::WriteHostU32Array({1, 2}, &numbers, status);
        break;
    }
    FUZZ_CHECK(runtime_.runtimeCalls() == calls, "an errored record let a conversion work");
    FUZZ_CHECK(std::memcmp(&copy, &status, sizeof status) == 0, "an errored record changed");
    FUZZ_CHECK(out == "left over" && list == std::vector<std::string>(1, "left over") &&
                   numbers == nullptr && s.handle == stringBefore && a.handle == arrayBefore,
               "an errored record let a conversion change its output");
    release(s);
    release(a);
  }

  StandinModule& runtime_;
  InputReader& input_;
};

}  // namespace
}  // namespace dorvaneu_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return dorvaneu_fuzz::runCheckedRound<dorvaneu_fuzz::ConversionRound>(data, size);
}
