// iTraceDestination: where the trace classes of the platform-abstraction
// layer send their texts. An interface without data; every operation,
// the destructor among them, is abstract.
//
// The order of the declarations below is the order of the virtual slots and
// is part of the contract with anything that calls through the table: do not
// reorder, insert or remove operations (the reserved ones keep their slots).
#pragma once

#include <cstdint>

namespace nDORVANE100::nKVOMAL000 {

class iTraceDestination {
 public:
  constexpr iTraceDestination() = default;
  iTraceDestination(const iTraceDestination&) = delete;
  iTraceDestination& operator=(const iTraceDestination&) = delete;

  // 1
  virtual ~iTraceDestination() = 0;
  // 2: writes at most maxLength bytes of `text`; answers the destination.
  virtual iTraceDestination& write(const char* text, uint32_t maxLength) = 0;
  // 3: writes `text`; answers the destination.
  virtual iTraceDestination& write(const char* text) = 0;
  // 4: unused, keeps its slot.
  virtual void reserved1() = 0;
  // 5: copies the destination's configuration text into `buffer` (`size`
  // bytes, may be null), stores the size the whole text needs (with its NUL)
  // into `requiredSize` (may be null), and answers where the copy stopped.
  virtual char* getConfiguration(char* buffer, uint32_t size, uint32_t* requiredSize) = 0;
  // 6: yes (1) or no (0).
  virtual int32_t isAvailable() = 0;
  // 7: unused, keeps its slot.
  virtual void reserved2() = 0;
  // 8: name of the output function the destination writes through.
  virtual const char* getOutputFunctionName() = 0;
};

// An abstract destructor still runs when a derived destination is destroyed.
inline iTraceDestination::~iTraceDestination() = default;

}  // namespace nDORVANE100::nKVOMAL000
