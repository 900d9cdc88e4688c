// tConsoleTraceDestination: the one trace destination, writing through
// TracePrintf to the debugger output. It holds no data, so its static
// instance is constant-initialised.
#pragma once

#include <cstdint>

#include "trace/trace_destination.h"

namespace nDORVANE100::nKVOMAL000 {

class tConsoleTraceDestination final : public iTraceDestination {
 public:
  // The configuration text that getConfiguration copies out.
  static constexpr char kConfiguration[] = " --destination omal";
  static constexpr char kOutputFunctionName[] = "vosdbg_printf";

  constexpr tConsoleTraceDestination() = default;
  ~tConsoleTraceDestination() override;  // nothing to release

  // At most maxLength bytes of `text`, never more than a trace text holds.
  // A null text writes nothing.
  iTraceDestination& write(const char* text, uint32_t maxLength) override;
  // The whole of `text`, cut like every trace text. A null text writes
  // nothing.
  iTraceDestination& write(const char* text) override;
  void reserved1() override;
  // Copies kConfiguration with its NUL into `buffer` as far as it fits and
  // always NUL-terminates a non-empty buffer; stores 20 into `requiredSize`.
  // Answers: buffer + 19 when the text fitted, buffer + size when it was
  // cut, buffer when size is 0, null when buffer is null.
  char* getConfiguration(char* buffer, uint32_t size, uint32_t* requiredSize) override;
  int32_t isAvailable() override;  // always yes
  void reserved2() override;
  const char* getOutputFunctionName() override;  // "vosdbg_printf"
};

}  // namespace nDORVANE100::nKVOMAL000

namespace nDORVANE100 {

// The console trace destination; defined, in load order with the other
// static objects, in module/static_objects.cpp.
extern nKVOMAL000::tConsoleTraceDestination gConsoleTraceDestination;

}  // namespace nDORVANE100
