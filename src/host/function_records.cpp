#include "host/function_record.h"

namespace nDORVANE100 {

constinit tFunctionRecord gRuntimeFunctionRecords[kRuntimeFunctionCount] = {
    {{}, "ZkAllocHandle"},  {{}, "ZkCharCount"},  {{}, "ZkResizeArray"}, {{}, "ZkCopyBytes"},
    {{}, "ZkResizeHandle"}, {{}, "ZkFreeHandle"}, {{}, "ZkZeroBytes"},   {{}, "ZkCompareChars"},
    {{}, "ZkHandleSize"},   {{}, "ZkLowerCase"},
};

}  // namespace nDORVANE100
