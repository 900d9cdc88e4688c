// Runtime data as a careless or hostile caller may hand it over: besides
// well-formed strings and arrays, null handles, handles without data,
// negative lengths and counts, and null elements. Each input knows what the
// library must read from it, and frees every handle it made when it goes.
#pragma once

#include <string>
#include <vector>

#include "support/standin_runtime.h"

namespace dorvaneu_test {

enum class StringForm {
  kBytes,           // a runtime string holding the bytes
  kNullHandle,      // no handle at all
  kWithoutData,     // a handle whose master pointer is null
  kNegativeLength,  // the bytes, but a length field below zero
};

enum class ArrayForm {
  kElements,       // an array holding the elements
  kNullPointer,    // the export gets a null pointer instead of a variable
  kNullHandle,     // the caller's variable holds null
  kWithoutData,    // the variable holds a handle without data
  kNegativeCount,  // the elements, but a count field below zero
};

struct Element {
  std::string bytes;
  StringForm form = StringForm::kBytes;
};

// A runtime string the caller owns; the library reads it or writes into it.
class InputString {
 public:
  InputString(StandinRuntime& runtime, const std::string& bytes, StringForm form);
  ~InputString();
  InputString(const InputString&) = delete;
  InputString& operator=(const InputString&) = delete;

  HostStringHandle handle() const { return handle_; }
  bool malformed() const { return form_ != StringForm::kBytes; }
  // What the library reads as text (one trailing NUL dropped) or as an item
  // (every byte); empty for every malformed form.
  std::string asText() const;
  std::string asItem() const;
  // The string's current bytes (a handle must exist; a handle without data
  // that the library never filled reads as empty).
  std::string current() const;

 private:
  StandinRuntime& runtime_;
  HostStringHandle handle_ = nullptr;
  std::string bytes_;
  StringForm form_;
};

// A runtime array of strings the caller owns and the library only reads.
class InputArray {
 public:
  InputArray(StandinRuntime& runtime, const std::vector<Element>& elements, ArrayForm form);
  ~InputArray();
  InputArray(const InputArray&) = delete;
  InputArray& operator=(const InputArray&) = delete;

  // The argument for the export: a pointer to the caller's variable, or null.
  HostStringArrayHandle* argument() {
    return form_ == ArrayForm::kNullPointer ? nullptr : &handle_;
  }
  bool malformed() const;
  // What the library reads: the elements as text or as items, or no element
  // at all for a malformed array.
  std::vector<std::string> asTexts() const;
  std::vector<std::string> asItems() const;

 private:
  StandinRuntime& runtime_;
  HostStringArrayHandle handle_ = nullptr;
  std::vector<HostStringHandle> elementHandles_;
  std::vector<Element> elements_;
  ArrayForm form_;
};

// What the library reads from runtime string bytes as text and as a number
// (the rule of vexuGetU32sFromSet).
std::string textOf(const std::string& bytes);
uint32_t numberOfText(const std::string& text);

}  // namespace dorvaneu_test
