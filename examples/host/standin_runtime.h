// The stand-in runtime as the example host uses it (hostkit/standin_client.h):
// the module is loaded beside the library (which finds it among the loaded
// modules, by its file name, on its first runtime call), and the host builds
// and reads runtime handles in it as a program running in the runtime would.
//
// A second copy of the stand-in, under a file name the library never
// searches for, plays a second runtime in the same process: the library
// reaches it only when the host names it (binding_settings.cpp).
#pragma once

#include "standin_client.h"

// Load the stand-in, or its second copy, once and keep it loaded; null
// (after printing why) when it cannot be loaded or lacks a function.
const dorvaneu_hostkit::StandinClient* loadStandinRuntime();
const dorvaneu_hostkit::StandinClient* loadSecondStandinRuntime();
