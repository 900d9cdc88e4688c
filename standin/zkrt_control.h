/*
 * Control interface of the stand-in runtime module (zkrt.dll / libzkrt.so).
 * These are extra exports of the stand-in only; the library never calls
 * them. Tests and the example host use them to watch what the library did
 * with runtime memory and to make the runtime refuse memory on purpose.
 *
 * The stand-in is strict on purpose:
 *  - a handle is the address of a master pointer that holds the block's
 *    current address; master pointers are never reused, so a freed handle
 *    stays recognisable as freed for the life of the process (unless the
 *    process gives them back with zkrtForgetFreedHandles);
 *  - new blocks are zero-filled;
 *  - every successful resize moves the block: the old block is poisoned
 *    (0xDD bytes) and released, and bytes gained by growing read 0xCD;
 *  - a freed handle's master pointer is set to an address that cannot be
 *    dereferenced, and its block is poisoned before it is released;
 *  - released blocks are held back (the last 1024) before the system may
 *    reuse their memory, so a block never moves back to where it just was;
 *  - freeing or resizing a null, unknown or already-freed handle, a copy
 *    that runs over the end of a live block, a copy or zeroing that
 *    reaches into a block released by a free or left by a move (a stale
 *    address), and an unsupported array resize are counted as misuse
 *    and otherwise ignored (a refused resize answers a non-zero code);
 *  - every entry point is thread-safe (the stand-in has one lock of its own).
 */
#ifndef ZKRT_CONTROL_H
#define ZKRT_CONTROL_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The runtime functions, as indexes for zkrtCallCount. */
enum zkrtFunction {
  kZkrtAllocHandle = 0,
  kZkrtCharCount,
  kZkrtResizeArray,
  kZkrtCopyBytes,
  kZkrtResizeHandle,
  kZkrtFreeHandle,
  kZkrtZeroBytes,
  kZkrtCompareChars,
  kZkrtHandleSize,
  kZkrtLowerCase,
  kZkrtFunctionCount
};

/* The non-zero code of a resize that the stand-in refuses. */
#define ZKRT_RESIZE_REFUSED 1

/* Handles allocated and not yet freed. */
int64_t zkrtLiveHandleCount(void);
/* Calls of one runtime function since load or the last zkrtReset; -1 for an
 * index out of range. */
int64_t zkrtCallCount(int32_t function);
/* Misuses (see above) since load or the last zkrtReset. */
int64_t zkrtMisuseCount(void);
/* Makes the nth ZkAllocHandle from now (1: the next one) return null; 0
 * disarms. Only that one call fails. */
void zkrtFailAllocation(int64_t nth);
/* Makes the nth resize from now (ZkResizeHandle or ZkResizeArray, counted
 * together; 1: the next one) answer ZKRT_RESIZE_REFUSED and leave the block
 * as it was; 0 disarms. Only that one call fails. */
void zkrtFailResize(int64_t nth);
/* Clears the call and misuse counters and disarms both failures; live
 * handles stay live. */
void zkrtReset(void);
/* A new live handle whose master pointer is null (a handle without data).
 * Counted as live; not counted as a ZkAllocHandle call. */
void** zkrtNewHandleWithoutData(void);
/* 1 if `handle` is live, 0 otherwise. */
int32_t zkrtIsLiveHandle(void** handle);
/* The byte count the block of a live handle was last given; 0 for a handle
 * without data, -1 for a handle that is not live. Not counted as a call. */
int64_t zkrtBlockBytes(void** handle);
/* Gives the master pointers of freed handles back to the system. They are
 * otherwise kept for the life of the process, so that a freed handle stays
 * recognisable and no new handle ever has its address; a long run that frees
 * millions of handles (a fuzzer) calls this between independent rounds,
 * when nothing holds a freed handle any more. */
void zkrtForgetFreedHandles(void);

#ifdef __cplusplus
}
#endif

#endif /* ZKRT_CONTROL_H */
