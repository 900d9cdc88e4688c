#include "support/shared_library.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace dorvaneu_test {

SharedLibrary::SharedLibrary(const std::string& fileName) : LoadedModule(fileName) {
  if (!loaded()) {
    ADD_FAILURE() << "cannot load " << path() << ": " << error();
    std::abort();
  }
}

void SharedLibrary::missingExport(const char* name) const {
  ADD_FAILURE() << path() << " does not export " << name;
  std::abort();
}

}  // namespace dorvaneu_test
