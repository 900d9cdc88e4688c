// Where the stand-in runtime lives in this process: its module handle as the
// library names modules (what SetZKRTModule takes), and the address range
// of its code, whose heap use is the runtime's own business.
#pragma once

namespace dorvaneu_test {

// The HMODULE on Windows; on Linux the address where the module's first
// segment is mapped.
void* standinModuleHandle();

// Makes the program's replaced allocation functions (support/
// allocation_control.h) pass every allocation that the stand-in's own code
// requests, so that refusing "the nth allocation" always refuses one of the
// library's. Needed on Linux, where the stand-in's C++ runtime is the
// program's; on Windows the stand-in carries its own and never reaches
// them, so there is nothing to pass.
void passStandinAllocations();

}  // namespace dorvaneu_test
