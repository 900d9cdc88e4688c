// Named mutexes shared by threads that only know the mutex's name, and
// handed from one thread to another; and the trace export.
#pragma once

class Checks;
namespace dorvaneu_hostkit {
class LoadedModule;
}

// Prints what it does; a mutex that did not keep the threads apart, or an
// answer that is not the library's, is a failed check.
void showMutexesAndTrace(const dorvaneu_hostkit::LoadedModule& library, Checks& checks);
