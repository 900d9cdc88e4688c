// A module loaded from the running program's folder at run time and kept
// loaded until this object goes: the way the runtime loads dorvaneu, and the
// way hosts load the stand-in runtime beside it.
#pragma once

#include <string>

namespace dorvaneu_hostkit {

class LoadedModule {
 public:
  // Loads `fileName` from the program's folder. `loaded()` tells whether
  // that worked; `error()` says why not.
  explicit LoadedModule(const std::string& fileName);
  ~LoadedModule();
  LoadedModule(const LoadedModule&) = delete;
  LoadedModule& operator=(const LoadedModule&) = delete;

  bool loaded() const { return handle_ != nullptr; }
  const std::string& error() const { return error_; }
  const std::string& path() const { return path_; }

  // The export's address, or null (also when the module is not loaded).
  void* symbol(const char* name) const;

  template <typename Function>
  Function function(const char* name) const {
    return reinterpret_cast<Function>(symbol(name));
  }

  // The module as the library names modules (host_platform.h), found through
  // `anyExport`; null when it cannot be told.
  void* base(const char* anyExport) const;

  // The loader's own handle.
  void* nativeHandle() const { return handle_; }

 private:
  std::string path_;
  std::string error_;
  void* handle_ = nullptr;
};

}  // namespace dorvaneu_hostkit
