// Every place at which the library records a failure, with the code, source
// name and line it records there.
//
// A recorded source name and line name the place of the failure; they are
// fixed identifiers, not the file and line of the statement that records
// them. Whoever inspects a record can rely on the same triple for the same
// failure across every edit of the library: change a source file, move the
// statement, and the record stays as it was. A source name is the path,
// from the project's top folder, of the file that records the failure.
#pragma once

#include <cstdint>

#include "frame/status.h"

namespace nDORVANE100 {

struct tStatusSite {
  int32_t code;
  const char* source;
  uint32_t line;
};

// Locks (frame/synchronization.cpp).
inline constexpr tStatusSite kSiteLockNoMemory = {kStatusNoMemory, "src/frame/synchronization.cpp",
                                                  881};

// Conversion steps (convert/nZKInternalUtils.cpp): a length or count past
// what a runtime field can state.
inline constexpr tStatusSite kSiteCountTooLarge = {kStatusRuntimeRefused,
                                                   "src/convert/nZKInternalUtils.cpp", 47};

// Conversions (convert/nZKConvert.cpp).
inline constexpr tStatusSite kSiteStringFillFailed = {kStatusRuntimeRefused,
                                                      "src/convert/nZKConvert.cpp", 477};
inline constexpr tStatusSite kSiteStringSizeFailed = {kStatusRuntimeRefused,
                                                      "src/convert/nZKConvert.cpp", 482};
inline constexpr tStatusSite kSiteStringArrayRebuildFailed = {kStatusRuntimeRefused,
                                                              "src/convert/nZKConvert.cpp", 516};
inline constexpr tStatusSite kSiteNoU32Array = {kStatusRuntimeRefused, "src/convert/nZKConvert.cpp",
                                                697};

// Counting semaphores (mutexes/tSemaphore.cpp): the three kinds of refused
// creation, then the two failed waits.
inline constexpr tStatusSite kSiteSemaphoreInvalidArgument = {kStatusInvalidParameter,
                                                              "src/mutexes/tSemaphore.cpp", 30};
inline constexpr tStatusSite kSiteSemaphoreNoMemory = {kStatusNoMemory,
                                                       "src/mutexes/tSemaphore.cpp", 34};
inline constexpr tStatusSite kSiteSemaphoreSystemFailure = {kStatusSystemFailure,
                                                            "src/mutexes/tSemaphore.cpp", 37};
inline constexpr tStatusSite kSiteSemaphoreTimeout = {kStatusTimeout, "src/mutexes/tSemaphore.cpp",
                                                      241};
inline constexpr tStatusSite kSiteSemaphoreWaitFailed = {kStatusWaitFailed,
                                                         "src/mutexes/tSemaphore.cpp", 245};

// Records the site's code, source name and line with the library's
// component name; answers whether `target` took it.
inline bool recordAt(tStatus& target, const tStatusSite& site) {
  return recordCode(target, site.code, site.source, site.line);
}

}  // namespace nDORVANE100
