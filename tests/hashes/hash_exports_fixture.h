// The hash exports as a host reaches them: the library is loaded at run time
// beside the strict stand-in runtime. Every test starts and ends with no
// hash in the process, so listings are exact, and fails when it leaked a
// runtime handle or misused the runtime (StandinTest).
#pragma once

#include <string>
#include <vector>

#include "dorvaneu.h"
#include "support/shared_library.h"
#include "support/standin_runtime.h"

namespace dorvaneu_test {

struct HashExports {
  int32_t (*createHash)(HostStringHandle) = nullptr;
  void (*deleteHash)(const char*) = nullptr;
  void (*insertItem)(const char*, const char*, HostStringHandle) = nullptr;
  void (*insertItems)(const char*, HostStringArrayHandle*, HostStringArrayHandle*) = nullptr;
  int32_t (*getItem)(const char*, const char*, HostStringHandle) = nullptr;
  void (*getItems)(const char*, HostStringArrayHandle*, HostStringArrayHandle*) = nullptr;
  int32_t (*deleteItem)(const char*, const char*) = nullptr;
  int32_t (*keyExists)(const char*, const char*) = nullptr;
  void (*getMapNames)(HostStringArrayHandle*) = nullptr;

  // Loaded once per program and kept loaded.
  static const HashExports& instance();
};

// A caller's array variable; frees whatever array it holds at the end.
class ArrayVariable {
 public:
  ArrayVariable() = default;
  explicit ArrayVariable(HostStringArrayHandle initial) : handle(initial) {}
  ~ArrayVariable() { clear(); }
  ArrayVariable(const ArrayVariable&) = delete;
  ArrayVariable& operator=(const ArrayVariable&) = delete;

  void clear() {
    if (handle != nullptr) StandinRuntime::instance().freeStringArray(handle);
    handle = nullptr;
  }

  HostStringArrayHandle handle = nullptr;
};

class HashExportTest : public StandinTest {
 protected:
  const HashExports& api = HashExports::instance();

  void SetUp() override;
  void TearDown() override;

  std::vector<std::string> mapNames();
  // Keys and items of the hash, read back from the arrays the export wrote.
  void itemsOf(const char* name, std::vector<std::string>& keys, std::vector<std::string>& items);
  // The item that vexuGetItemFromHash delivers; fails when not found.
  std::string itemOf(const char* name, const char* key);
  void insertBatch(const char* name, const std::vector<std::string>& keys,
                   const std::vector<std::string>& items);
};

}  // namespace dorvaneu_test
