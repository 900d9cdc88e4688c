// Named mutexes shared by threads that only know the mutex's name, and the
// trace export.
#pragma once

class ModuleLoader;

// Prints what it does; false when the mutex did not keep the threads apart.
bool showMutexesAndTrace(const ModuleLoader& library);
