/*
 * Runs a randomized sequence of calls against a table of library exports and compares each outcome
 * with what this worker can predict. Objects named after the worker's index are mirrored in small
 * models (set_, hash_, mutex_), so their answers are checked exactly. Objects shared between
 * workers allow weaker rules: order, membership, whole batches, no step backwards. run() picks one
 * step method at a time by weight; a step makes its calls, tallies them with count(), reports
 * deviations through expect() and then brings the model up to date. The array handles are members
 * that survive from step to step, so the library keeps receiving arrays filled by earlier calls,
 * often for a different object.
 */
#include "stress_worker.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "runtime_inputs.h"

namespace dorvaneu_test {
namespace {

// The largest uint32_t serves three purposes here: a wait without limit, an extreme number to
// insert into a set, and a slot index that names no module.
constexpr uint32_t kNoLimit = 4294967295u;
// Bounds the stored messages; mismatches_ goes on counting after the list is full.
constexpr size_t kMismatchesKept = 8;

using Strings = std::vector<std::string>;

// Looks for the first neighbours where the left one is greater than or equal to the right one, so
// a duplicate fails just as a wrong order does. Empty and one-element lists pass. The order is
// that of bytes, which puts "10" before "9".
bool strictlyAscending(const Strings& strings) {
  return std::adjacent_find(strings.begin(), strings.end(), std::greater_equal<>()) ==
         strings.end();
}

// A decimal number below `bound`, written as "%u" writes it.
bool isDecimalBelow(std::string_view text, uint32_t bound) {
  // Nine digits at most keep the value below 1000000000, so the arithmetic below cannot overflow
  // 32 bits. "0" passes, while "05" and the empty text do not.
  if (text.empty() || text.size() > 9 || (text.size() > 1 && text[0] == '0')) return false;
  uint32_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    // For "42" the value goes from 0 to 4 and then to 4 * 10 + 2 = 42.
    value = value * 10 + static_cast<uint32_t>(c - '0');
  }
  return value < bound;
}

// The texts a generated name may end in: a signed 32-bit decimal.
bool isGeneratedName(const std::string& name, std::string_view prefix) {
  // A name shorter than the prefix compares unequal and returns here, which keeps the substr below
  // within range.
  if (name.compare(0, prefix.size(), prefix) != 0) return false;
  std::string_view number = std::string_view(name).substr(prefix.size());
  if (!number.empty() && number[0] == '-') number.remove_prefix(1);
  // Ten digits is the length of 2147483648, the longest magnitude a signed 32-bit number has.
  // Leading zeros are refused because a printed number has none.
  return !number.empty() && number.size() <= 10 &&
         std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
         (number.size() == 1 || number[0] != '0');
}

// What the library must put in front of the names it makes up for sets and hashes that were
// created without one.
constexpr std::string_view kGeneratedSetPrefix = "~snarvSet~";
constexpr std::string_view kGeneratedHashPrefix = "~snarv~";

// Chosen to strain ordering and number reading: an empty text, upper and lower case, prefixes of
// one another, a byte above 0x7F, leading space, tab, zero and signs, and eleven digits that
// exceed 32 bits.
const Strings kSetTexts = {"",   "a",  "B",           "ab", "abc", "10", "9",    "\xff\x01",
                           " 7", "05", "99999999999", "-3", "+4",  "w",  "\t12x"};
// "k1", "k10" and "k2" stand in byte order here, not in numeric order; "K" and "k" must remain two
// different keys.
const Strings kKeys = {"", "k", "K", "k1", "k10", "k2", "\x80key", "key with space"};

// What an export reads of a text argument: the bytes up to the first NUL.
std::string asTextArgument(const std::string& text) { return std::string(text.c_str()); }

}  // namespace

// The item depends on the key alone, so a reader knows what to expect whichever worker stored it
// last. The trailing NUL shows whether the item's full length is kept.
std::string emptyNameHashItem(const std::string& key) { return "item of " + key + '\0'; }

// Worker 2 and index 3 give "b2.3"; batchKeyOwner takes this apart again, so the two must change
// together.
std::string batchKey(int worker, int index) {
  return "b" + std::to_string(worker) + "." + std::to_string(index);
}

// Worker 2 and generation 17 give "b2:17", a NUL and "tail". batchItemOwner checks exactly this
// shape.
std::string batchItem(int worker, uint32_t generation) {
  // A NUL inside: items keep every byte.
  return "b" + std::to_string(worker) + ":" + std::to_string(generation) + std::string(1, '\0') +
         "tail";
}

// Returns the worker's index, or -1 for a key that batchKey could not have made. "b2.3" gives 2.
int batchKeyOwner(const std::string& key) {
  const size_t dot = key.find('.');
  // With a leading 'b' the dot is at position 1 or later, so dot - 1 below cannot wrap around.
  if (key.empty() || key[0] != 'b' || dot == std::string::npos) return -1;
  const std::string_view worker = std::string_view(key).substr(1, dot - 1);
  if (!isDecimalBelow(worker, 1000)) return -1;
  const std::string_view index = std::string_view(key).substr(dot + 1);
  // An index outside the batch is refused too, so a stray key is not credited to a worker.
  if (!isDecimalBelow(index, SharedObjects::kBatchKeys)) return -1;
  return std::atoi(std::string(worker).c_str());
}

// Returns the writer's index and fills in the generation. On -1 the generation keeps the caller's
// value.
int batchItemOwner(const std::string& item, uint32_t& generation) {
  const size_t colon = item.find(':');
  const size_t nul = item.find('\0');
  // The NUL has to come after the colon, or the length of the number below would wrap. Comparing
  // everything from the NUL onward also catches an item cut short or with extra bytes.
  if (item.empty() || item[0] != 'b' || colon == std::string::npos || nul == std::string::npos ||
      nul < colon || item.substr(nul) != std::string(1, '\0') + "tail") {
    return -1;
  }
  const std::string worker = item.substr(1, colon - 1);
  // In "b2:17" followed by the NUL, the colon is at 2 and the NUL at 5, so two characters are
  // taken from position 3: "17".
  const std::string number = item.substr(colon + 1, nul - colon - 1);
  if (!isDecimalBelow(worker, 1000) || !isDecimalBelow(number, 1000000000)) return -1;
  generation = static_cast<uint32_t>(std::strtoul(number.c_str(), nullptr, 10));
  return std::atoi(worker.c_str());
}

// The private names contain the index, so workers with different indexes do not meet in their own
// set, hash or mutex. The random seed depends on the index alone, which gives a worker the same
// sequence of draws in each run. batchSeen_ has one entry per worker and starts at 0, which any
// generation satisfies.
StressWorker::StressWorker(int index, int workerCount, const ExportTable& exports,
                           SharedObjects& shared)
    : index_(index),
      workerCount_(workerCount),
      x_(exports),
      shared_(shared),
      runtime_(StandinRuntime::instance()),
      random_(0x5EED0000u + static_cast<uint64_t>(index)),
      // Bytes above 0x7F pass through names unchanged.
      setName_("stress.set." + std::to_string(index) + "\xC3\xA9"),
      hashName_("stress.hash." + std::to_string(index)),
      mutexName_("stress.mutex." + std::to_string(index)),
      batchSeen_(static_cast<size_t>(workerCount), 0) {}

// The handles are reused from call to call and released once, here, through the runtime that
// manages them. A handle that was never filled is still null and is skipped.
StressWorker::~StressWorker() {
  for (HostStringArrayHandle array : {strings_, keys_, items_, names_}) {
    if (array != nullptr) runtime_.freeStringArray(array);
  }
  if (numbers_ != nullptr) runtime_.free(numbers_);
}

// Records a failed check and carries on, so one deviation does not hide later ones. Callers that
// would read through a null handle afterwards must leave by themselves.
void StressWorker::expect(bool holds, const std::string& what) {
  if (holds) return;
  ++mismatches_;
  if (firstMismatches_.size() < kMismatchesKept) {
    firstMismatches_.push_back("worker " + std::to_string(index_) + ", step " +
                               std::to_string(step_) + ": " + what);
  }
}

// For objects that other workers change at the same time: the answer cannot be predicted, but it
// still has to be 0 or 1.
void StressWorker::checkYesNo(int32_t answer, const char* what) {
  expect(answer == 0 || answer == 1, std::string(what) + " answered " + std::to_string(answer));
}

std::string StressWorker::pickSetText() {
  // Numbers 0 to 39 are also what setStep inserts and removes as integers, so the text and number
  // exports often hit the same entry.
  if (random_.oneIn(3)) return std::to_string(random_.below(40));
  return random_.pick(kSetTexts);
}

std::string StressWorker::pickKey() {
  // A range of 24 keys is small enough for keys to recur, which produces overwrites, successful
  // lookups and successful deletions.
  if (random_.oneIn(3)) return "n" + std::to_string(random_.below(24));
  return random_.pick(kKeys);
}

// Items are bytes rather than text, so several of them contain NULs. Draws 5 and 6 both fall to
// the default, which makes the item with the step number the likeliest.
std::string StressWorker::pickItem() {
  switch (random_.below(7)) {
    case 0:
      return std::string();
    case 1:
      // The explicit length is needed: built from the literal alone, the string would end at the
      // NUL and be just "a".
      return std::string("a\0b", 3);
    case 2:
      return std::string(1, '\0');
    case 3:
      return std::string(300, 'z');  // longer than any inline copy
    case 4:
      return std::string("end\0", 4);
    default:
      // Worker and step make the item distinct, so an overwrite that did not take effect shows up
      // in a later comparison.
      return "t" + std::to_string(index_) + ":" + std::to_string(step_);
  }
}

// Seven times in eight the string is well formed; the rest is split evenly, so each malformed form
// has a chance of 1 in 24.
StringForm StressWorker::pickItemForm() {
  if (!random_.oneIn(8)) return StringForm::kBytes;
  switch (random_.below(3)) {
    case 0:
      return StringForm::kNullHandle;
    case 1:
      return StringForm::kWithoutData;
    default:
      return StringForm::kNegativeLength;
  }
}

// As with pickItemForm, one in eight is malformed, here divided among four forms at 1 in 32 each.
ArrayForm StressWorker::pickArrayForm() {
  if (!random_.oneIn(8)) return ArrayForm::kElements;
  switch (random_.below(4)) {
    case 0:
      return ArrayForm::kNullPointer;
    case 1:
      return ArrayForm::kNullHandle;
    case 2:
      return ArrayForm::kWithoutData;
    default:
      return ArrayForm::kNegativeCount;
  }
}

// Set texts and keys sometimes carry a trailing NUL (dropped when read as
// text); rare elements of every kind are malformed.
std::vector<Element> StressWorker::pickElements(ElementKind kind, uint32_t most) {
  // Draws 0 to `most` elements, both included, so empty arrays occur as well.
  std::vector<Element> elements(random_.below(most + 1));
  for (Element& element : elements) {
    switch (kind) {
      case ElementKind::kSetText:
        element.bytes = pickSetText();
        break;
      case ElementKind::kKey:
        element.bytes = pickKey();
        break;
      case ElementKind::kItem:
        element.bytes = pickItem();
        break;
    }
    // Items are left out because their bytes are kept whole; pickItem supplies its own NULs where
    // they matter.
    if (kind != ElementKind::kItem && random_.oneIn(4)) element.bytes.push_back('\0');
    element.form = pickItemForm();
  }
  return elements;
}

// ---- The worker's own set ---------------------------------------------------

void StressWorker::checkSetContents(const char* what) {
  // strings_ still holds whatever the last call left, possibly the contents of a shared set, so
  // the library must replace old contents and not add to them.
  x_.vexuGetStringsFromSet(setName_.c_str(), &strings_);
  count();
  expect(strings_ != nullptr, std::string(what) + ": no array");
  if (strings_ == nullptr) return;
  const Strings got = runtime_.arrayStrings(strings_);
  const Strings want(set_.strings.begin(), set_.strings.end());
  // The comparison covers order as well as membership. Equal counts in the message therefore mean
  // that the order or the texts differ.
  expect(got == want, std::string(what) + ": the set holds " + std::to_string(got.size()) +
                          " strings, the model " + std::to_string(want.size()));
}

// One call on the private set with plain C strings or numbers. Each change is repeated in set_
// right after the call; a forgotten update would make later, unrelated checks fail.
void StressWorker::setStep() {
  const char* name = setName_.c_str();
  switch (random_.below(8)) {
    case 0: {
      const std::string text = asTextArgument(pickSetText());
      x_.vexuInsertStringIntoSet(name, text.c_str());
      count();
      // Inserting creates a missing set, so a later vexuCreateSet under this name has to answer 0.
      set_.exists = true;
      set_.strings.insert(text);
      break;
    }
    case 1: {
      // One time in eight the largest number is inserted. No removal draws it, so it stays until
      // the whole set is deleted.
      const uint32_t number = random_.oneIn(8) ? kNoLimit : random_.below(40);
      x_.vexuInsertU32IntoSet(name, number);
      count();
      set_.exists = true;
      set_.strings.insert(std::to_string(number));
      break;
    }
    case 2: {
      const std::string text = asTextArgument(pickSetText());
      x_.vexuRemoveStringFromSet(name, text.c_str());
      count();
      // Removing the last string leaves set_.exists alone: an emptied set still exists, unlike a
      // deleted one.
      set_.strings.erase(text);
      break;
    }
    case 3: {
      const uint32_t number = random_.below(40);
      x_.vexuRemoveU32FromSet(name, number);
      count();
      set_.strings.erase(std::to_string(number));
      break;
    }
    case 4: {
      const std::string text = asTextArgument(pickSetText());
      const int32_t answer = x_.vexuStringExistsInSet(name, text.c_str());
      count();
      // A missing set needs no case of its own: its model is empty, so the expected answer is 0.
      expect(answer == (set_.strings.count(text) ? 1 : 0), "vexuStringExistsInSet(" + text + ")");
      break;
    }
    case 5: {
      const uint32_t number = random_.below(40);
      const int32_t answer = x_.vexuU32ExistsInSet(name, number);
      count();
      expect(answer == (set_.strings.count(std::to_string(number)) ? 1 : 0),
             "vexuU32ExistsInSet(" + std::to_string(number) + ")");
      break;
    }
    case 6:
      if (random_.oneIn(3)) {
        x_.vexuDeleteSet(name);
        count();
        // Clears the strings and the exists flag together, so the next vexuCreateSet is expected
        // to answer 1.
        set_ = SetModel();
      }
      break;
    default:
      checkSetContents("vexuGetStringsFromSet");
      break;
  }
}

// The private set again, this time through the exports that take the runtime's own strings and
// arrays, including malformed ones.
void StressWorker::setRuntimeStep() {
  const char* name = setName_.c_str();
  switch (random_.below(5)) {
    case 0: {
      // By its own name, sometimes with one trailing NUL that reading drops.
      const std::string bytes = random_.oneIn(3) ? setName_ + '\0' : setName_;
      InputString string(runtime_, bytes, StringForm::kBytes);
      const int32_t answer = x_.vexuCreateSet(string.handle());
      count();
      expect(answer == (set_.exists ? 0 : 1), "vexuCreateSet of the worker's own set");
      // Creating a set writes the name back without the trailing NUL; an answer of 0 must leave
      // the caller's bytes as they were, NUL included.
      expect(string.current() == (answer == 1 ? setName_ : bytes),
             "vexuCreateSet left the wrong name in the caller's string");
      set_.exists = true;
      break;
    }
    case 1: {
      // A generated name: asked for by an empty, null, data-less or
      // negative-length string; every form but the null handle gets it back.
      const StringForm form = random_.oneIn(2) ? StringForm::kBytes : pickItemForm();
      // "junk" does not have the shape of a generated name, so using or keeping those bytes would
      // fail the check below.
      InputString string(runtime_, form == StringForm::kBytes ? "" : "junk", form);
      const int32_t answer = x_.vexuCreateSet(string.handle());
      count(string.malformed());
      // Each generated name must be new, so the answer is 1 every time and the model of the
      // worker's own set is not involved.
      expect(answer == 1, "vexuCreateSet with a generated name answered " + std::to_string(answer));
      if (form != StringForm::kNullHandle) {
        const std::string generated = string.current();
        expect(isGeneratedName(generated, kGeneratedSetPrefix),
               "vexuCreateSet wrote back the name \"" + generated + "\"");
        generatedSets_.push_back(generated);
      }
      break;
    }
    case 2: {
      InputArray array(runtime_, pickElements(ElementKind::kSetText, 4), pickArrayForm());
      x_.vexuInsertStringsIntoSet(name, array.argument());
      count(array.malformed());
      // set_.exists is set inside the loop on purpose: an array that yields no text does not
      // create the set. hashBatchStep follows the opposite rule.
      for (const std::string& text : array.asTexts()) {
        set_.exists = true;
        set_.strings.insert(text);
      }
      break;
    }
    case 3: {
      if (random_.oneIn(10)) {
        // Bad input: no variable to receive the array.
        x_.vexuGetStringsFromSet(name, nullptr);
        count(true);
        break;
      }
      checkSetContents("vexuGetStringsFromSet");
      break;
    }
    default: {
      // The caller's number array: kept from the last call (resized), or
      // replaced by a null handle (allocated) or a handle without data.
      if (random_.oneIn(4)) {
        // Frees the old array before the handle is overwritten, since numbers_ is the one
        // reference this worker keeps to it.
        if (numbers_ != nullptr) runtime_.free(numbers_);
        numbers_ = random_.oneIn(2)
                       ? nullptr
                       : reinterpret_cast<HostU32ArrayHandle>(runtime_.newHandleWithoutData());
      }
      if (random_.oneIn(10)) {
        x_.vexuGetU32sFromSet(name, nullptr);
        count(true);
        break;
      }
      x_.vexuGetU32sFromSet(name, &numbers_);
      count();
      // Both levels are checked, the handle and the data pointer it leads to, because u32s() is
      // about to read through them.
      expect(numbers_ != nullptr && *numbers_ != nullptr, "vexuGetU32sFromSet wrote no array");
      if (numbers_ == nullptr || *numbers_ == nullptr) break;
      std::vector<uint32_t> want;
      // Each string gives one number, in the order of the texts and not of the values: "10" and
      // "9" come out as 10, 9.
      for (const std::string& text : set_.strings) want.push_back(numberOfText(text));
      expect(runtime_.u32s(numbers_) == want, "vexuGetU32sFromSet: numbers differ from the model");
      break;
    }
  }
}

// ---- The worker's own hash --------------------------------------------------

void StressWorker::checkHashContents(const char* what) {
  // Both arrays come from a single call, and position i of one belongs to position i of the other.
  // Comparing each with the model in the same order checks the pairing too.
  x_.vexuGetItemsFromHash(hashName_.c_str(), &keys_, &items_);
  count();
  expect(keys_ != nullptr && items_ != nullptr, std::string(what) + ": no arrays");
  if (keys_ == nullptr || items_ == nullptr) return;
  Strings wantKeys;
  Strings wantItems;
  for (const auto& [key, item] : hash_.items) {
    wantKeys.push_back(key);
    wantItems.push_back(item);
  }
  expect(runtime_.arrayStrings(keys_) == wantKeys, std::string(what) + ": keys differ");
  expect(runtime_.arrayStrings(items_) == wantItems, std::string(what) + ": items differ");
}

// One call on the private hash, or on a hash whose name the library generated for this worker.
// hash_ follows each change.
void StressWorker::hashStep() {
  const char* name = hashName_.c_str();
  switch (random_.below(7)) {
    case 0: {
      const std::string key = asTextArgument(pickKey());
      InputString item(runtime_, pickItem(), pickItemForm());
      x_.vexuInsertItemIntoHash(name, key.c_str(), item.handle());
      count(item.malformed());
      hash_.exists = true;
      // Replaces the item if the key is already there. asItem() supplies the bytes that the drawn
      // form is expected to store, malformed forms included.
      hash_.items[key] = item.asItem();
      break;
    }
    case 1: {
      const std::string key = asTextArgument(pickKey());
      const StringForm form = random_.oneIn(6) ? pickItemForm() : StringForm::kBytes;
      const std::string stale = "stale";
      // This string receives the answer. A negative length is exchanged for a normal string,
      // leaving three cases: ordinary bytes, a null handle and a handle without data.
      InputString item(runtime_, stale,
                       form == StringForm::kNegativeLength ? StringForm::kBytes : form);
      const int32_t answer = x_.vexuGetItemFromHash(name, key.c_str(), item.handle());
      count(item.malformed());
      const auto found = hash_.items.find(key);
      expect(answer == (found != hash_.items.end() ? 1 : 0), "vexuGetItemFromHash(" + key + ")");
      if (item.handle() != nullptr) {
        // Three outcomes: a found key delivers its item; a miss leaves "stale" in a well-formed
        // string; a miss with a data-less string still reads as empty.
        const std::string want =
            found != hash_.items.end() ? found->second : (item.malformed() ? "" : stale);
        expect(item.current() == want, "vexuGetItemFromHash(" + key + ") delivered another item");
      }
      break;
    }
    case 2: {
      const std::string key = asTextArgument(pickKey());
      const int32_t answer = x_.vexuDeleteItemFromHash(name, key.c_str());
      count();
      // The erase inside the check is also the model's update, so it must run whatever the answer
      // is. It returns 1 exactly when the key was present.
      expect(answer == (hash_.items.erase(key) == 1 ? 1 : 0),
             "vexuDeleteItemFromHash(" + key + ")");
      break;
    }
    case 3: {
      const std::string key = asTextArgument(pickKey());
      const int32_t answer = x_.vexuHashKeyExists(name, key.c_str());
      count();
      expect(answer == (hash_.items.count(key) ? 1 : 0), "vexuHashKeyExists(" + key + ")");
      break;
    }
    case 4:
      if (random_.oneIn(3)) {
        x_.vexuDeleteHash(name);
        count();
        hash_ = HashModel();
      } else if (!generatedHashes_.empty() && random_.oneIn(2)) {
        // The name is dropped after the call, because c_str() points into the string that pop_back
        // destroys. It has to be dropped, since mapNamesStep expects each remembered name to be
        // listed.
        x_.vexuDeleteHash(generatedHashes_.back().c_str());
        count();
        generatedHashes_.pop_back();
      }
      break;
    case 5: {
      const std::string bytes = random_.oneIn(3) ? hashName_ + '\0' : hashName_;
      InputString string(runtime_, bytes, StringForm::kBytes);
      const int32_t answer = x_.vexuCreateHash(string.handle());
      count();
      expect(answer == (hash_.exists ? 0 : 1), "vexuCreateHash of the worker's own hash");
      // The same rule as for sets: 1 writes back the name without the NUL, 0 leaves the string as
      // it was.
      expect(string.current() == (answer == 1 ? hashName_ : bytes),
             "vexuCreateHash left the wrong name in the caller's string");
      hash_.exists = true;
      break;
    }
    default: {
      const StringForm form = random_.oneIn(2) ? StringForm::kBytes : pickItemForm();
      InputString string(runtime_, form == StringForm::kBytes ? "" : "junk", form);
      const int32_t answer = x_.vexuCreateHash(string.handle());
      count(string.malformed());
      expect(answer == 1,
             "vexuCreateHash with a generated name answered " + std::to_string(answer));
      // A null handle leaves no place to write the name, so this hash exists but can be neither
      // checked nor deleted by name. It is only counted.
      if (form == StringForm::kNullHandle) {
        ++unseenGeneratedHashes_;
      } else {
        const std::string generated = string.current();
        expect(isGeneratedName(generated, kGeneratedHashPrefix),
               "vexuCreateHash wrote back the name \"" + generated + "\"");
        generatedHashes_.push_back(generated);
      }
      break;
    }
  }
}

// Inserts keys and items as two arrays whose lengths are drawn independently, so they often
// differ.
void StressWorker::hashBatchStep() {
  InputArray keys(runtime_, pickElements(ElementKind::kKey, 5), pickArrayForm());
  InputArray items(runtime_, pickElements(ElementKind::kItem, 5), pickArrayForm());
  x_.vexuInsertItemsIntoHash(hashName_.c_str(), keys.argument(), items.argument());
  count(keys.malformed() || items.malformed());
  const Strings keyTexts = keys.asTexts();
  const Strings itemBytes = items.asItems();
  // A missing hash is created even when no pair is stored.
  hash_.exists = true;
  // Pairs are formed up to the shorter array: three keys and five items store three pairs. If a
  // key occurs twice, its later item wins.
  for (size_t i = 0; i < keyTexts.size() && i < itemBytes.size(); ++i) {
    hash_.items[keyTexts[i]] = itemBytes[i];
  }
}

void StressWorker::hashSnapshotStep() {
  if (!random_.oneIn(8)) {
    checkHashContents("vexuGetItemsFromHash");
    return;
  }
  // Bad input: no variable for the keys; the items still arrive.
  x_.vexuGetItemsFromHash(hashName_.c_str(), nullptr, &items_);
  count(true);
  Strings wantItems;
  for (const auto& entry : hash_.items) wantItems.push_back(entry.second);
  // The null test comes first so that a missing array is reported as a mismatch and not read.
  expect(items_ != nullptr && runtime_.arrayStrings(items_) == wantItems,
         "vexuGetItemsFromHash without a key variable: items differ");
}

// ---- The worker's own mutex -------------------------------------------------

void StressWorker::mutexStep() {
  // The model is a counter, not a lock with an owner: creating starts it at 1, acquiring takes one
  // and releasing adds one without an upper limit. After a create and a release, two acquisitions
  // succeed and a third answers 0.
  const char* name = mutexName_.c_str();
  switch (random_.below(5)) {
    case 0: {
      const int32_t answer = x_.vexuMutexCreate(name);
      count();
      expect(answer == (mutex_.exists ? 0 : 1), "vexuMutexCreate of the worker's own mutex");
      // Creating a mutex that exists must not reset its count, so the model changes only when it
      // was missing.
      if (!mutex_.exists) mutex_ = MutexModel{true, 1};
      break;
    }
    case 1:
    case 2: {
      // Only tests, or waits a moment for a count that nobody can give.
      const uint32_t timeout = mutex_.count == 0 && random_.oneIn(4) ? 1 : 0;
      const int32_t answer = x_.vexuMutexAcquire(name, timeout);
      count();
      const bool available = mutex_.exists && mutex_.count > 0;
      expect(answer == (available ? 1 : 0), "vexuMutexAcquire of the worker's own mutex");
      if (available) --mutex_.count;
      break;
    }
    case 3: {
      const int32_t answer = x_.vexuMutexRelease(name);
      count();
      expect(answer == (mutex_.exists ? 1 : 0), "vexuMutexRelease of the worker's own mutex");
      if (mutex_.exists) ++mutex_.count;
      break;
    }
    default:
      if (random_.oneIn(2)) {
        const int32_t answer = x_.vexuMutexDestroy(name);
        count();
        expect(answer == (mutex_.exists ? 1 : 0), "vexuMutexDestroy of the worker's own mutex");
        // Destroying discards the remaining count, whatever it was; the next create starts again
        // at 1.
        mutex_ = MutexModel();
      }
      break;
  }
}

// ---- Shared objects ---------------------------------------------------------

// Only insertions: the set grows, and every snapshot holds what this worker
// put in and what the worker's last snapshot held.
void StressWorker::growingSetStep() {
  const char* name = SharedObjects::kGrowingSet;
  // The limit of 200 must match the one in the snapshot check below, or valid entries would be
  // reported as foreign.
  const uint32_t n = random_.below(200);
  switch (random_.below(5)) {
    case 0:
      x_.vexuInsertU32IntoSet(name, n);
      count();
      // grown_ is extended after the export has returned, so it lists completed insertions that
      // any later snapshot must contain.
      grown_.insert(std::to_string(n));
      break;
    case 1:
      x_.vexuInsertStringIntoSet(name, ("g" + std::to_string(n)).c_str());
      count();
      grown_.insert("g" + std::to_string(n));
      break;
    case 2: {
      std::vector<Element> elements;
      for (uint32_t i = random_.below(4); i > 0; --i) {
        elements.push_back({"g" + std::to_string(random_.below(200)) + '\0', StringForm::kBytes});
      }
      InputArray array(runtime_, elements, ArrayForm::kElements);
      x_.vexuInsertStringsIntoSet(name, array.argument());
      count();
      // asTexts() gives the texts without the trailing NUL added above, which is how the set is
      // expected to hold them.
      for (const std::string& text : array.asTexts()) grown_.insert(text);
      break;
    }
    case 3:
      if (!grown_.empty()) {
        // Nothing removes entries from this set, so a text this worker inserted must be found
        // however much time has passed.
        const std::string& mine = *grown_.begin();
        const int32_t answer = x_.vexuStringExistsInSet(name, mine.c_str());
        count();
        expect(answer == 1, "the growing set lost " + mine);
      }
      break;
    default: {
      x_.vexuGetStringsFromSet(name, &strings_);
      count();
      if (strings_ == nullptr) {
        expect(false, "vexuGetStringsFromSet on the growing set wrote no array");
        break;
      }
      const Strings snapshot = runtime_.arrayStrings(strings_);
      expect(strictlyAscending(snapshot), "a snapshot of the growing set is out of order");
      for (const std::string& text : snapshot) {
        // Accepts "0" to "199" and "g0" to "g199", whoever inserted them.
        const bool known = isDecimalBelow(text, 200) || (text.size() > 1 && text[0] == 'g' &&
                                                         isDecimalBelow(text.substr(1), 200));
        expect(known, "the growing set holds a text nobody inserted: " + text);
      }
      // std::includes needs both ranges in the same sorted order. Extra entries in the snapshot
      // are fine, as they come from other workers.
      expect(std::includes(snapshot.begin(), snapshot.end(), grown_.begin(), grown_.end()),
             "a snapshot of the growing set misses this worker's insertions");
      expect(std::includes(snapshot.begin(), snapshot.end(), lastGrowingSnapshot_.begin(),
                           lastGrowingSnapshot_.end()),
             "the growing set shrank between two snapshots");
      // Becomes the lower bound for the next snapshot. The first comparison runs against an empty
      // list and passes.
      lastGrowingSnapshot_ = snapshot;
      break;
    }
  }
}

// Insertions, removals and deletions of the numbers below kChurnNumbers by
// every worker: any snapshot holds only such numbers, in text order.
void StressWorker::churnSetStep() {
  const char* name = SharedObjects::kChurnSet;
  const uint32_t n = random_.below(SharedObjects::kChurnNumbers);
  switch (random_.below(7)) {
    case 0:
    case 1:
      x_.vexuInsertU32IntoSet(name, n);
      count();
      break;
    case 2:
      x_.vexuRemoveU32FromSet(name, n);
      count();
      break;
    case 3:
      // Deletes the whole set in only 1 of 28 steps on average, so that it has time to fill
      // between deletions.
      if (random_.oneIn(4)) {
        x_.vexuDeleteSet(name);
        count();
      } else {
        checkYesNo(x_.vexuU32ExistsInSet(name, n), "vexuU32ExistsInSet on the churned set");
        count();
      }
      break;
    case 4: {
      std::vector<Element> elements;
      for (uint32_t i = random_.below(5); i > 0; --i) {
        elements.push_back(
            {std::to_string(random_.below(SharedObjects::kChurnNumbers)), StringForm::kBytes});
      }
      InputArray array(runtime_, elements, ArrayForm::kElements);
      x_.vexuInsertStringsIntoSet(name, array.argument());
      count();
      break;
    }
    case 5: {
      x_.vexuGetU32sFromSet(name, &numbers_);
      count();
      if (numbers_ == nullptr || *numbers_ == nullptr) {
        expect(false, "vexuGetU32sFromSet on the churned set wrote no array");
        break;
      }
      // The numbers are turned back into texts because the order follows the text: 10, 2, 9 is
      // right here, although it is not ascending by value. The strict comparison also rules out
      // duplicates.
      Strings texts;
      for (uint32_t number : runtime_.u32s(numbers_)) {
        expect(number < SharedObjects::kChurnNumbers,
               "the churned set holds a number nobody inserted: " + std::to_string(number));
        texts.push_back(std::to_string(number));
      }
      expect(strictlyAscending(texts), "numbers of the churned set are not in text order");
      break;
    }
    default: {
      x_.vexuGetStringsFromSet(name, &strings_);
      count();
      if (strings_ == nullptr) {
        expect(false, "vexuGetStringsFromSet on the churned set wrote no array");
        break;
      }
      const Strings snapshot = runtime_.arrayStrings(strings_);
      expect(strictlyAscending(snapshot), "a snapshot of the churned set is out of order");
      for (const std::string& text : snapshot) {
        // Stricter than reading the number: a text such as "05" is refused, since inserted numbers
        // have no leading zero.
        expect(isDecimalBelow(text, SharedObjects::kChurnNumbers),
               "the churned set holds a text nobody inserted: " + text);
      }
      break;
    }
  }
}

// The set and the hash under the empty name: insertions of fixed values.
void StressWorker::emptyNameStep() {
  // The workers share the sixteen keys "e0" to "e15", so they often insert the same one.
  const std::string key = "e" + std::to_string(random_.below(16));
  switch (random_.below(4)) {
    case 0:
      x_.vexuInsertStringIntoSet(SharedObjects::kEmptyName, key.c_str());
      count();
      emptyNameSet_.insert(key);
      break;
    case 1: {
      InputString item(runtime_, emptyNameHashItem(key), StringForm::kBytes);
      x_.vexuInsertItemIntoHash(SharedObjects::kEmptyName, key.c_str(), item.handle());
      count();
      emptyNameHashKeys_.insert(key);
      break;
    }
    case 2:
      // Asks only for keys this worker has inserted itself; whether another worker's key is
      // already there is unknown. Nothing is removed under this name, so the answer must be 1.
      if (emptyNameSet_.count(key)) {
        expect(x_.vexuStringExistsInSet(SharedObjects::kEmptyName, key.c_str()) == 1,
               "the set under the empty name lost " + key);
        count();
      }
      break;
    default:
      if (emptyNameHashKeys_.count(key)) {
        InputString item(runtime_, "", StringForm::kBytes);
        // The order around && matters: the call has to fill the string before current() reads it.
        expect(x_.vexuGetItemFromHash(SharedObjects::kEmptyName, key.c_str(), item.handle()) == 1 &&
                   item.current() == emptyNameHashItem(key),
               "the hash under the empty name lost " + key);
        count();
      }
      break;
  }
}

// Every worker writes its own keys in whole batches of one generation; some
// delete the whole hash. No snapshot may show part of a batch, a key paired
// with another worker's item, or a generation older than one seen before.
void StressWorker::batchHashStep() {
  const char* name = SharedObjects::kBatchHash;
  switch (random_.below(7)) {
    case 0:
    case 1: {
      // Each batch gets a new, higher number, which is what lets a reader tell older contents from
      // newer. It is not reset when the hash is deleted.
      ++batchGeneration_;
      std::vector<Element> keys;
      std::vector<Element> items;
      for (int i = 0; i < SharedObjects::kBatchKeys; ++i) {
        keys.push_back({batchKey(index_, i), StringForm::kBytes});
        // All items of a batch carry the same generation, so a snapshot with two generations for
        // one worker reveals a batch that was not stored as a whole.
        items.push_back({batchItem(index_, batchGeneration_), StringForm::kBytes});
      }
      InputArray keyArray(runtime_, keys, ArrayForm::kElements);
      InputArray itemArray(runtime_, items, ArrayForm::kElements);
      x_.vexuInsertItemsIntoHash(name, keyArray.argument(), itemArray.argument());
      count();
      break;
    }
    case 2:
    case 3: {
      x_.vexuGetItemsFromHash(name, &keys_, &items_);
      count();
      if (keys_ == nullptr || items_ == nullptr) {
        expect(false, "vexuGetItemsFromHash on the batch hash wrote no arrays");
        break;
      }
      const Strings keys = runtime_.arrayStrings(keys_);
      const Strings items = runtime_.arrayStrings(items_);
      expect(keys.size() == items.size(), "a batch snapshot pairs keys and items unevenly");
      expect(strictlyAscending(keys), "a batch snapshot's keys are out of order");
      // For each worker, the number of its keys in this snapshot and the generation that its first
      // key showed.
      std::vector<int> seen(static_cast<size_t>(workerCount_), 0);
      std::vector<uint32_t> generation(static_cast<size_t>(workerCount_), 0);
      for (size_t i = 0; i < keys.size() && i < items.size(); ++i) {
        uint32_t g = 0;
        const int owner = batchKeyOwner(keys[i]);
        // The range test on the owner comes before anything is indexed: a well-formed key may name
        // any worker up to 999, more than these vectors hold.
        const bool paired =
            owner >= 0 && owner < workerCount_ && batchItemOwner(items[i], g) == owner;
        expect(paired, "a batch snapshot pairs key " + keys[i] + " with a foreign item");
        // Without a valid owner there is no entry to update, and g may still be 0.
        if (!paired) continue;
        // The first key fixes the worker's generation and the others must agree: 5, 5, 6 fails at
        // the third.
        if (seen[owner]++ == 0) generation[owner] = g;
        expect(generation[owner] == g,
               "a batch snapshot mixes batches of worker " + std::to_string(owner));
      }
      for (int w = 0; w < workerCount_; ++w) {
        // A worker without keys is no error: it may not have written yet, or the hash was deleted
        // since.
        if (seen[w] == 0) continue;
        expect(seen[w] == SharedObjects::kBatchKeys,
               "a batch snapshot shows part of a batch of worker " + std::to_string(w));
        expect(generation[w] >= batchSeen_[w],
               "a batch snapshot went back to an older batch of worker " + std::to_string(w));
        batchSeen_[w] = std::max(batchSeen_[w], generation[w]);
        // This worker alone writes its keys, and its last insertion returned before this snapshot
        // began. If its batch is present, it must therefore be the latest, not merely one no older
        // than seen before.
        if (w == index_) {
          expect(generation[w] == batchGeneration_,
                 "a batch snapshot shows this worker's batch " + std::to_string(generation[w]) +
                     " after it wrote " + std::to_string(batchGeneration_));
        }
      }
      break;
    }
    case 4: {
      const int writer = static_cast<int>(random_.below(static_cast<uint32_t>(workerCount_)));
      // One key is enough here: its item reveals both the writer and the generation.
      InputString item(runtime_, "", StringForm::kBytes);
      const int32_t answer =
          x_.vexuGetItemFromHash(name, batchKey(writer, 0).c_str(), item.handle());
      count();
      checkYesNo(answer, "vexuGetItemFromHash on the batch hash");
      if (answer == 1) {
        uint32_t g = 0;
        // The call inside this check fills g, so it must stay ahead of the two lines that use g.
        expect(batchItemOwner(item.current(), g) == writer,
               "the batch hash pairs a key of worker " + std::to_string(writer) +
                   " with a foreign item");
        expect(g >= batchSeen_[writer], "the batch hash went back to an older batch");
        batchSeen_[writer] = std::max(batchSeen_[writer], g);
      }
      break;
    }
    case 5:
      // Only 0 or 1 can be demanded even for an own key, because any worker may have deleted the
      // hash.
      checkYesNo(x_.vexuHashKeyExists(name, batchKey(index_, 3).c_str()), "vexuHashKeyExists");
      count();
      break;
    default:
      if (random_.oneIn(3)) {
        x_.vexuDeleteHash(name);
        count();
      }
      break;
  }
}

// A plain counter that only the shared lock guards: its final value must be
// the number of acquisitions, and no two holders may ever overlap.
void StressWorker::guardedCounterStep() {
  // Three times in four the worker waits without limit and must then succeed. With a timeout of 0,
  // an answer of 0 just means that another worker holds the lock.
  const uint32_t timeout = random_.oneIn(4) ? 0 : kNoLimit;
  const int32_t acquired = x_.vexuMutexAcquire(SharedObjects::kLock, timeout);
  count();
  if (timeout == kNoLimit) expect(acquired == 1, "the shared lock was not acquired");
  checkYesNo(acquired, "vexuMutexAcquire of the shared lock");
  // Without the lock neither the counter nor the owner may be touched, and there is nothing to
  // release.
  if (acquired != 1) return;
  // -1 stands for no holder, so any other value here means that two workers are inside together.
  expect(shared_.guardedOwner == -1, "two workers held the shared lock at once");
  shared_.guardedOwner = index_;
  const uint64_t before = shared_.guardedCounter;
  // Widens the gap between reading and writing the counter. If two workers were inside, both could
  // read 5 and both write 6, and the final count would be one short.
  for (uint64_t spin = random_.below(64); spin > 0; --spin) random_.next();
  shared_.guardedCounter = before + 1;
  expect(shared_.guardedOwner == index_, "another worker entered while this one held the lock");
  // Must happen before the release; afterwards the next holder may already be checking this field.
  shared_.guardedOwner = -1;
  // Kept outside the shared data, so the workers' own tallies can be added up and compared with
  // the shared counter.
  ++guardedIncrements_;
  expect(x_.vexuMutexRelease(SharedObjects::kLock) == 1, "the shared lock could not be released");
  count();
}

// Created, taken, given and destroyed by several workers at once, also while
// another holds or waits on it: the answers are all 0 or 1, and nothing else
// (the shared lock, the private mutexes) notices.
void StressWorker::volatileMutexStep() {
  const char* name = SharedObjects::kVolatileMutex;
  switch (random_.below(4)) {
    case 0:
      checkYesNo(x_.vexuMutexCreate(name), "vexuMutexCreate of the volatile mutex");
      break;
    case 1:
      // The timeout is 0 to 2 and never unlimited, because no worker is bound to release this
      // mutex.
      checkYesNo(x_.vexuMutexAcquire(name, random_.below(3)),
                 "vexuMutexAcquire of the volatile mutex");
      break;
    case 2:
      checkYesNo(x_.vexuMutexRelease(name), "vexuMutexRelease of the volatile mutex");
      break;
    default:
      checkYesNo(x_.vexuMutexDestroy(name), "vexuMutexDestroy of the volatile mutex");
      break;
  }
  // One count covers all four cases, since each makes exactly one call.
  count();
}

void StressWorker::mapNamesStep() {
  x_.vexuGetMapNames(&names_);
  count();
  if (names_ == nullptr) {
    expect(false, "vexuGetMapNames wrote no array");
    return;
  }
  const Strings names = runtime_.arrayStrings(names_);
  expect(strictlyAscending(names), "vexuGetMapNames: names out of order");
  for (const std::string& listed : names) {
    // Four kinds of name can exist: the empty one, the batch hash, generated ones and a worker's
    // own. "stress.hash." has 12 characters; the comparison ensures they are there before
    // substr(12) cuts them off.
    const bool known =
        listed == SharedObjects::kEmptyName || listed == SharedObjects::kBatchHash ||
        isGeneratedName(listed, kGeneratedHashPrefix) ||
        (listed.compare(0, 12, "stress.hash.") == 0 && isDecimalBelow(listed.substr(12), 1000));
    expect(known, "vexuGetMapNames lists a hash nobody made: " + listed);
  }
  // Other workers create and delete their hashes meanwhile, so an exact answer is possible only
  // for this worker's own.
  expect(std::binary_search(names.begin(), names.end(), hashName_) == hash_.exists,
         "vexuGetMapNames and the model disagree on the worker's own hash");
  // A generated hash is deleted only by the worker that remembers its name, so those still in this
  // list must appear.
  for (const std::string& generated : generatedHashes_) {
    expect(std::binary_search(names.begin(), names.end(), generated),
           "vexuGetMapNames misses the generated hash " + generated);
  }
}

void StressWorker::traceAndBindingStep() {
  switch (random_.below(6)) {
    case 0:
      x_.vexuTrace("");
      count();
      break;
    case 1:
      x_.vexuTrace(nullptr);
      count(true);
      break;
    case 2:
      // Format directives go out as text; "%n" would write through a
      // missing argument if they were ever interpreted.
      if (random_.oneIn(16)) {
        x_.vexuTrace("stress trace: %s%n%% stay text\n");
        count(true);
      }
      break;
    case 3:
      // The module that serves every thread: the runtime itself, or for a
      // moment none, when the library finds the runtime by its file name
      // (a search that costs a loader round trip per runtime call, so it is
      // kept short).
      if (random_.oneIn(4)) {
        // This affects the other workers too: their calls also run without a module until it is
        // set again below.
        x_.SetZKRTModule(nullptr);
        count();
        checkSetContents("vexuGetStringsFromSet while no module is set");
      }
      // Runs whether or not the module was cleared above, so this case cannot end with none set.
      x_.SetZKRTModule(shared_.runtimeModule);
      count();
      break;
    case 4:
      // A slot that names no module makes the library look further.
      x_.SetZKRTTLSIndex(random_.oneIn(2) ? kNoLimit : shared_.threadSlot);
      count();
      break;
    default:
      x_.SetZKRTModuleHook();
      x_.SetZKRTTLSIndexHook();
      // Counted twice for the two hook calls above.
      count();
      count();
      break;
  }
}

// Null names, texts and variables: each export answers 0 or does nothing,
// and the worker's own objects stay as the model has them (the next checks
// would see any change).
void StressWorker::nullArgumentStep() {
  const char* set = setName_.c_str();
  const char* hash = hashName_.c_str();
  // Stays true for the calls that return nothing; a change made by one of those shows up when the
  // models are compared later.
  bool answeredZero = true;
  switch (random_.below(16)) {
    case 0:
      x_.vexuInsertStringIntoSet(nullptr, "null-name");
      x_.vexuInsertStringIntoSet(set, nullptr);
      x_.vexuInsertU32IntoSet(nullptr, 7);
      break;
    case 1:
      x_.vexuRemoveStringFromSet(nullptr, "a");
      x_.vexuRemoveStringFromSet(set, nullptr);
      x_.vexuRemoveU32FromSet(nullptr, 1);
      break;
    case 2:
      answeredZero = x_.vexuStringExistsInSet(nullptr, "a") == 0 &&
                     x_.vexuStringExistsInSet(set, nullptr) == 0 &&
                     x_.vexuU32ExistsInSet(nullptr, 0) == 0;
      break;
    case 3:
      x_.vexuDeleteSet(nullptr);
      x_.vexuDeleteHash(nullptr);
      break;
    case 4: {
      // The array itself is valid, so the null name is the only reason to do nothing.
      InputArray array(runtime_, {{"null-name", StringForm::kBytes}}, ArrayForm::kElements);
      x_.vexuInsertStringsIntoSet(nullptr, array.argument());
      break;
    }
    case 5: {
      // Compares the handles, not the contents: a null name must neither allocate a new array nor
      // clear the variable. Both arrays may hold results of earlier steps.
      const HostStringArrayHandle before = strings_;
      const HostU32ArrayHandle numbersBefore = numbers_;
      x_.vexuGetStringsFromSet(nullptr, &strings_);
      x_.vexuGetU32sFromSet(nullptr, &numbers_);
      answeredZero = strings_ == before && numbers_ == numbersBefore;
      break;
    }
    case 6: {
      InputString item(runtime_, "null-name", StringForm::kBytes);
      x_.vexuInsertItemIntoHash(nullptr, "k", item.handle());
      x_.vexuInsertItemIntoHash(hash, nullptr, item.handle());
      break;
    }
    case 7: {
      InputArray keys(runtime_, {{"k", StringForm::kBytes}}, ArrayForm::kElements);
      InputArray items(runtime_, {{"x", StringForm::kBytes}}, ArrayForm::kElements);
      x_.vexuInsertItemsIntoHash(nullptr, keys.argument(), items.argument());
      break;
    }
    case 8: {
      InputString item(runtime_, "untouched", StringForm::kBytes);
      // The string starts with known text, so a write shows even if the answer is 0 as expected.
      answeredZero = x_.vexuGetItemFromHash(nullptr, "k", item.handle()) == 0 &&
                     x_.vexuGetItemFromHash(hash, nullptr, item.handle()) == 0 &&
                     item.current() == "untouched";
      break;
    }
    case 9: {
      const HostStringArrayHandle keysBefore = keys_;
      const HostStringArrayHandle itemsBefore = items_;
      x_.vexuGetItemsFromHash(nullptr, &keys_, &items_);
      answeredZero = keys_ == keysBefore && items_ == itemsBefore;
      break;
    }
    case 10:
      answeredZero = x_.vexuDeleteItemFromHash(nullptr, "k") == 0 &&
                     x_.vexuDeleteItemFromHash(hash, nullptr) == 0 &&
                     x_.vexuHashKeyExists(nullptr, "k") == 0 &&
                     x_.vexuHashKeyExists(hash, nullptr) == 0;
      break;
    case 11:
      x_.vexuGetMapNames(nullptr);
      break;
    case 12:
      answeredZero = x_.vexuMutexCreate(nullptr) == 0 && x_.vexuMutexRelease(nullptr) == 0;
      break;
    case 13:
      // No limit, yet no wait: a null name is no mutex.
      answeredZero =
          x_.vexuMutexAcquire(nullptr, kNoLimit) == 0 && x_.vexuMutexDestroy(nullptr) == 0;
      break;
    case 14: {
      // Set texts reach the plain exports only up to their first NUL.
      const std::string inner("a\0hidden", 8);
      x_.vexuInsertStringIntoSet(set, inner.c_str());
      // Unlike the other cases this one is a real insertion, so the model has to follow.
      set_.exists = true;
      set_.strings.insert("a");
      break;
    }
    default:
      x_.vexuTrace(nullptr);
      break;
  }
  expect(answeredZero, "an export given a null argument answered or wrote something");
  count(true);
}

// Performs the given number of random steps, at least one library call being typical but not
// guaranteed, as some steps decide to do nothing.
void StressWorker::run(int operations) {
  using Step = void (StressWorker::*)();
  // Weighted: the private objects most, so that exact checks dominate.
  static const std::vector<std::pair<Step, uint32_t>> kSteps = {
      {&StressWorker::setStep, 10},           {&StressWorker::setRuntimeStep, 6},
      {&StressWorker::hashStep, 10},          {&StressWorker::hashBatchStep, 4},
      {&StressWorker::hashSnapshotStep, 3},   {&StressWorker::mutexStep, 6},
      {&StressWorker::growingSetStep, 5},     {&StressWorker::churnSetStep, 5},
      {&StressWorker::emptyNameStep, 3},      {&StressWorker::batchHashStep, 12},
      {&StressWorker::guardedCounterStep, 6}, {&StressWorker::volatileMutexStep, 4},
      {&StressWorker::mapNamesStep, 2},       {&StressWorker::traceAndBindingStep, 3},
      {&StressWorker::nullArgumentStep, 4},
  };
  uint32_t total = 0;
  // The weights add up to 83, so setStep is chosen in 10 of 83 draws. A new entry shifts the
  // shares without any other change.
  for (const auto& step : kSteps) total += step.second;
  // Workers with an even index put the module into their thread's slot and the others do not, so
  // both situations occur side by side in one run.
  if (index_ % 2 == 0) setThreadSlot(shared_.threadSlot, shared_.runtimeModule);
  // The counter is a member because expect() and pickItem() use the current step number.
  for (step_ = 0; step_ < operations; ++step_) {
    uint32_t choice = random_.below(total);
    for (const auto& [step, weight] : kSteps) {
      // Walks through the weights until the draw falls inside one. A draw of 12 is not below 10,
      // becomes 2, and 2 is below 6, so setRuntimeStep runs.
      if (choice < weight) {
        (this->*step)();
        break;
      }
      choice -= weight;
    }
  }
  // Empties the slot for odd workers as well, where it was not filled above, so no worker leaves
  // the module behind in it.
  setThreadSlot(shared_.threadSlot, nullptr);
}

}  // namespace dorvaneu_test
