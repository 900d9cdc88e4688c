#include "host/function_records.h"

namespace nDORVANE100 {

constinit tFunctionRecord gRuntimeFunctionRecords[kRuntimeFunctionCount] = {
    {{}, "ZkAllocHandle"},  {{}, "ZkCharCount"},  {{}, "ZkResizeArray"}, {{}, "ZkCopyBytes"},
    {{}, "ZkResizeHandle"}, {{}, "ZkFreeHandle"}, {{}, "ZkZeroBytes"},   {{}, "ZkCompareChars"},
    {{}, "ZkHandleSize"},   {{}, "ZkLowerCase"},
};

}  // namespace nDORVANE100
