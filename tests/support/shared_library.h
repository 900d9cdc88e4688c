// Loads a module at run time the way a host does, and looks up its exports.
#pragma once

#include <string>

namespace dorvaneu_test {

// The folder of the running test program, with a trailing separator.
std::string programFolder();

class SharedLibrary {
 public:
  // Loads `fileName` from the test program's folder; fails the test (fatal)
  // when it cannot.
  explicit SharedLibrary(const std::string& fileName);
  ~SharedLibrary();
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;

  // The address of an export, or null.
  void* symbol(const char* name) const;

  template <typename Function>
  Function function(const char* name) const {
    return reinterpret_cast<Function>(symbol(name));
  }

  // Points `target` at the export `name`. A missing export fails the running
  // test and stops the program: nothing that follows could work without it.
  template <typename Function>
  void bind(Function& target, const char* name) const {
    target = function<Function>(name);
    if (target == nullptr) missingExport(name);
  }

  void* nativeHandle() const { return handle_; }

 private:
  [[noreturn]] void missingExport(const char* name) const;

  std::string fileName_;
  void* handle_ = nullptr;
};

// The library under test, loaded as a host loads it.
inline const char* libraryFileName() { return DORVANEU_LIBRARY_FILE; }

}  // namespace dorvaneu_test
