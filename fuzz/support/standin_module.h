// The stand-in runtime as the fuzz targets reach it: the stand-in client
// (hostkit/standin_client.h), loaded from the program's own folder and kept
// loaded, so that the library's locator finds it among the loaded modules
// exactly as it finds a real runtime. The targets build and read runtime
// blocks through the module's own functions (never through the library's
// forwarding entries of the same names, which are linked into the target).
//
// The stand-in is built without coverage instrumentation: its bookkeeping is
// not what the fuzzer should explore.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "dorvaneu.h"
#include "standin_client.h"
#include "zkrt_control.h"

namespace dorvaneu_fuzz {

class StandinModule : public dorvaneu_hostkit::StandinClient {
 public:
  // Loads the module on first use; aborts when it cannot.
  static StandinModule& instance();

  // Resizes of either kind, counted together as the stand-in's fault
  // injection counts them.
  int64_t resizeCalls() { return callCount(kZkrtResizeHandle) + callCount(kZkrtResizeArray); }
  // Every runtime call the library can make.
  int64_t runtimeCalls();

  // Reads a string the library wrote: a null handle or one without data is
  // read as `missing` set to true.
  static std::string writtenString(HostStringHandle string, bool& missing);

 private:
  StandinModule();
};

// The rule that governs every runtime string read as text: one trailing NUL
// is dropped.
inline std::string_view withoutTrailingNul(std::string_view bytes) {
  return !bytes.empty() && bytes.back() == '\0' ? bytes.substr(0, bytes.size() - 1) : bytes;
}

}  // namespace dorvaneu_fuzz
