#include "host/function_records.h"

namespace nDORVANE100 {

#define DORVANEU_RUNTIME_FUNCTION_RECORD(name, result, parameters, arguments) {{}, #name},
constinit tFunctionRecord gRuntimeFunctionRecords[kRuntimeFunctionCount] = {
    DORVANEU_RUNTIME_FUNCTIONS(DORVANEU_RUNTIME_FUNCTION_RECORD)};
#undef DORVANEU_RUNTIME_FUNCTION_RECORD

}  // namespace nDORVANE100
