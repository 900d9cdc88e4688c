// Test support: records every text that reaches the debugger output while an
// action runs, one entry per output call, in order.
//  - Windows: a vectored exception handler sees each debug-string exception
//    in-process; an entry is the bytes the exception declares (length with
//    NUL), the terminating NUL removed (a missing NUL stays visible as an
//    extra byte).
//  - Linux: standard error is pointed at a datagram socket for the duration,
//    so each write(2) arrives as one datagram, an empty one included.
// One capture at a time; the action may trace from several threads, as long
// as they have all finished when it returns.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace dorvaneu_test {

std::vector<std::string> captureDebugOutput(const std::function<void()>& action);

}  // namespace dorvaneu_test
