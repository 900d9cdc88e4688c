#include "host/binding_settings.h"

namespace nDORVANE100 {

constinit std::atomic<void*> gRuntimeModule{nullptr};
constinit std::atomic<uint32_t> gRuntimeTlsIndex{platform::kNoThreadSlot};

}  // namespace nDORVANE100
