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

  template <typename Function>
  Function function(const char* name) const {
    return reinterpret_cast<Function>(symbol(name));
  }

 private:
  void* handle_ = nullptr;
  std::string path_;
  std::string error_;
};
