// Loads a module at run time the way a host does, and looks up its exports;
// a module or export that is not there fails the running test.
#pragma once

#include <string>

#include "host_platform.h"
#include "loaded_module.h"

namespace dorvaneu_test {

using dorvaneu_hostkit::programFolder;

class SharedLibrary : public dorvaneu_hostkit::LoadedModule {
 public:
  // Loads `fileName` from the test program's folder; fails the test (fatal)
  // when it cannot.
  explicit SharedLibrary(const std::string& fileName);

  // Points `target` at the export `name`. A missing export fails the running
  // test and stops the program: nothing that follows could work without it.
  template <typename Function>
  void bind(Function& target, const char* name) const {
    target = function<Function>(name);
    if (target == nullptr) missingExport(name);
  }

 private:
  [[noreturn]] void missingExport(const char* name) const;
};

// The library under test, loaded as a host loads it.
inline const char* libraryFileName() { return DORVANEU_LIBRARY_FILE; }

}  // namespace dorvaneu_test
