#include "runtime_inputs.h"

#include <cstdint>
#include <cstring>

namespace dorvaneu_test {
namespace {

HostStringHandle makeString(StandinRuntime& runtime, const std::string& bytes, StringForm form) {
  switch (form) {
    case StringForm::kBytes:
      return runtime.newString(bytes);
    case StringForm::kNullHandle:
      return nullptr;
    case StringForm::kWithoutData:
      return reinterpret_cast<HostStringHandle>(runtime.newHandleWithoutData());
    case StringForm::kNegativeLength: {
      HostStringHandle string = runtime.newString(bytes);
      runtime.setStringLength(string, -1 - static_cast<int32_t>(bytes.size()));
      return string;
    }
  }
  return nullptr;
}

std::string readAs(const std::string& bytes, StringForm form, bool text) {
  if (form != StringForm::kBytes) return std::string();
  return text ? textOf(bytes) : bytes;
}

}  // namespace

std::string textOf(const std::string& bytes) {
  if (!bytes.empty() && bytes.back() == '\0') return bytes.substr(0, bytes.size() - 1);
  return bytes;
}

uint32_t numberOfText(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && text[i] != '\0' && std::strchr(" \t\n\v\f\r", text[i]) != nullptr) ++i;
  uint64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + static_cast<uint64_t>(text[i] - '0');
    if (value > UINT32_MAX) value = UINT32_MAX;
  }
  return static_cast<uint32_t>(value);
}

InputString::InputString(StandinRuntime& runtime, const std::string& bytes, StringForm form)
    : runtime_(runtime), handle_(makeString(runtime, bytes, form)), bytes_(bytes), form_(form) {}

InputString::~InputString() {
  if (handle_ != nullptr) runtime_.free(handle_);
}

std::string InputString::asText() const { return readAs(bytes_, form_, true); }
std::string InputString::asItem() const { return readAs(bytes_, form_, false); }

std::string InputString::current() const {
  if (handle_ == nullptr || *handle_ == nullptr) return std::string();
  return runtime_.stringBytes(handle_);
}

InputArray::InputArray(StandinRuntime& runtime, const std::vector<Element>& elements,
                       ArrayForm form)
    : runtime_(runtime), elements_(elements), form_(form) {
  if (form == ArrayForm::kNullPointer || form == ArrayForm::kNullHandle) return;
  if (form == ArrayForm::kWithoutData) {
    handle_ = reinterpret_cast<HostStringArrayHandle>(runtime.newHandleWithoutData());
    return;
  }
  handle_ = reinterpret_cast<HostStringArrayHandle>(runtime.ZkAllocHandle(8 + 8 * elements.size()));
  runtime.setArrayCount(handle_, form == ArrayForm::kNegativeCount
                                     ? -1 - static_cast<int32_t>(elements.size())
                                     : static_cast<int32_t>(elements.size()));
  for (size_t i = 0; i < elements.size(); ++i) {
    HostStringHandle element = makeString(runtime, elements[i].bytes, elements[i].form);
    elementHandles_.push_back(element);
    runtime.setElement(handle_, static_cast<int32_t>(i), element);
  }
}

InputArray::~InputArray() {
  for (HostStringHandle element : elementHandles_) {
    if (element != nullptr) runtime_.free(element);
  }
  if (handle_ != nullptr) runtime_.free(handle_);
}

bool InputArray::malformed() const {
  if (form_ != ArrayForm::kElements) return true;
  for (const Element& element : elements_) {
    if (element.form != StringForm::kBytes) return true;
  }
  return false;
}

std::vector<std::string> InputArray::asTexts() const {
  std::vector<std::string> texts;
  if (form_ != ArrayForm::kElements) return texts;
  for (const Element& element : elements_)
    texts.push_back(readAs(element.bytes, element.form, true));
  return texts;
}

std::vector<std::string> InputArray::asItems() const {
  std::vector<std::string> items;
  if (form_ != ArrayForm::kElements) return items;
  for (const Element& element : elements_)
    items.push_back(readAs(element.bytes, element.form, false));
  return items;
}

}  // namespace dorvaneu_test
