// The list of the ten runtime functions that the library binds, in the order
// of their records: the one place that names them. The declarations
// (runtime_interface.h), the record indexes and names (function_records.h,
// function_records.cpp) and the forwarding entries (forwarding_entries.cpp)
// are all made from it.
//
// DORVANEU_RUNTIME_FUNCTIONS(X) expands X(name, result, parameters,
// arguments) once per function: its exported name, its result type, its
// parameter list and the argument list that passes those parameters on. The
// first six are called by the library, the last four only bound.
// nDORVANE100::ZkHandle is declared by runtime_interface.h, which every
// expansion that spells a type includes.
#pragma once

// clang-format off
#define DORVANEU_RUNTIME_FUNCTIONS(X)                                                    \
  X(ZkAllocHandle, nDORVANE100::ZkHandle, (uint64_t byteCount), (byteCount))             \
  X(ZkCharCount, int32_t, (const char* text), (text))                                    \
  X(ZkResizeArray, int32_t,                                                              \
    (int32_t elementTypeCode, int32_t dimensionCount,                                    \
     nDORVANE100::ZkHandle* handleVariable, int64_t elementCount),                       \
    (elementTypeCode, dimensionCount, handleVariable, elementCount))                     \
  X(ZkCopyBytes, void, (const void* source, void* destination, uint64_t byteCount),      \
    (source, destination, byteCount))                                                    \
  X(ZkResizeHandle, int32_t, (nDORVANE100::ZkHandle handle, uint64_t byteCount),         \
    (handle, byteCount))                                                                 \
  X(ZkFreeHandle, void, (nDORVANE100::ZkHandle handle), (handle))                        \
  X(ZkZeroBytes, void, (void* destination, uint64_t byteCount), (destination, byteCount))\
  X(ZkCompareChars, int32_t, (const char* left, const char* right), (left, right))       \
  X(ZkHandleSize, uint64_t, (nDORVANE100::ZkHandle handle), (handle))                    \
  X(ZkLowerCase, void, (char* text, uint64_t byteCount), (text, byteCount))
// clang-format on
