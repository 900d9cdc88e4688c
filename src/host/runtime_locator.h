// Finding the runtime module that serves the calling thread.
#pragma once

namespace nDORVANE100 {

// The first that yields a module: the calling thread's value in the host's
// thread-local slot (when one is set and the value is not null); the module
// set by the host; the main executable when it exports "gZKRTVersion" or
// "ZkAllocZoneHandle"; the loaded runtime module under its first, then its
// second file name. Null when there is none. Never loads a module; takes no
// lock of the library's own and allocates nothing. The executable's answer
// is asked once, and the search by file name is made again only after a
// module has been loaded or unloaded (where the platform can tell), so a
// call with nothing set costs little more than one with the module set.
void* locateRuntimeModule() noexcept;

}  // namespace nDORVANE100
