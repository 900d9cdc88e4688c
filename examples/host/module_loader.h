// Loads a module from the host program's own folder at run time and looks up
// its exports by name: the way the runtime reaches dorvaneu.
#pragma once

#include <string>

class ModuleLoader {
 public:
  // Loads `fileName` from the folder of the running program. `loaded()`
  // tells whether that worked; `error()` says why not.
  explicit ModuleLoader(const std::string& fileName);
  ~ModuleLoader();
  ModuleLoader(const ModuleLoader&) = delete;
  ModuleLoader& operator=(const ModuleLoader&) = delete;

  bool loaded() const { return handle_ != nullptr; }
  const std::string& error() const { return error_; }
  const std::string& path() const { return path_; }

  // The export's address, or null.
  void* symbol(const char* name) const;

  // The export as a function pointer of the caller's type; null, after a
  // line that names the missing export, when the module lacks it.
  template <typename Function>
  Function function(const char* name) const {
    return reinterpret_cast<Function>(requiredSymbol(name));
  }

  // The module as dorvaneu names modules (SetZKRTModule, the thread-local
  // slot): the address where its image starts. On Windows that is the
  // HMODULE itself; on Linux it is not the dlopen handle but the start of
  // the module's first mapped segment, which dladdr reports for any of the
  // module's exports (`anyExport`). Null when it cannot be told.
  void* moduleHandle(const char* anyExport) const;

 private:
  void* requiredSymbol(const char* name) const;

  void* handle_ = nullptr;
  std::string path_;
  std::string error_;
};
