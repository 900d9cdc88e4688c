/*
 * dorvaneu: process-wide named sets, hashes and mutexes, and a trace export,
 * for programs running in the Zelkor runtime.
 *
 * Conventions of every export:
 *  - plain C functions with undecorated names and the platform's standard
 *    calling convention;
 *  - text arguments are NUL-terminated byte strings, read only and copied
 *    before use; a null text pointer makes the export do nothing and answer 0;
 *  - numeric arguments are unsigned 32-bit integers;
 *  - yes/no results are int32_t, exactly 1 (yes) or 0 (no);
 *  - any thread may call any export at any time between load and unload;
 *  - no export ever reports more than its yes/no answer; a missing set, hash,
 *    key or mutex is never an error.
 */
#ifndef DORVANEU_H
#define DORVANEU_H

#include <stdint.h>

#if defined(DORVANEU_BUILDING_LIBRARY) && defined(__ELF__)
#define DORVANEU_EXPORT __attribute__((visibility("default")))
#else
#define DORVANEU_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Runtime data -------------------------------------------------------
 * Strings and arrays in the runtime's own format are relocatable blocks of
 * the runtime's memory manager, reached through handles: a handle is the
 * address of a master pointer that holds the block's current address (null
 * for a handle without data). Integers are little-endian.
 *   HostStringHandle       int32 length, then that many bytes (any values).
 *   HostStringArrayHandle  int32 count, 4 bytes of padding, then `count`
 *                          HostStringHandle of 8 bytes each from offset 8.
 *   HostU32ArrayHandle     int32 count, then `count` uint32 from offset 4.
 * A runtime string argument is the handle itself; a runtime array argument is
 * a pointer to the caller's variable holding the array handle.
 */
typedef struct HostStringBlock **HostStringHandle;
typedef struct HostStringArrayBlock **HostStringArrayHandle;
typedef struct HostU32ArrayBlock **HostU32ArrayHandle;

/* ---- Named sets of byte strings ---------------------------------------- */

/* ---- Named hashes ------------------------------------------------------- */

/* ---- Named mutexes ------------------------------------------------------ */

/* ---- Trace -------------------------------------------------------------- */

/* ---- Runtime binding ---------------------------------------------------- */

#ifdef __cplusplus
}
#endif

#endif /* DORVANEU_H */
