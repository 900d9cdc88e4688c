/*
 * dorvaneu: process-wide named sets, hashes and mutexes, and a trace export,
 * for programs running in the Zelkor runtime.
 *
 * Conventions of every export:
 *  - plain C functions with undecorated names and the platform's standard
 *    calling convention;
 *  - text arguments (const char*) are NUL-terminated byte strings, read only
 *    and copied before use; a null text pointer makes the export do nothing
 *    and, where it answers, answer 0. Null runtime handles and array
 *    pointers are not text: each export says what it does with them
 *    (vexuCreateSet and vexuCreateHash with a null name handle create under
 *    a generated name and answer 1; vexuGetItemFromHash with a null item
 *    handle answers whether the key is present);
 *  - numeric arguments are unsigned 32-bit integers;
 *  - yes/no results are int32_t, exactly 1 (yes) or 0 (no);
 *  - any thread may call any export at any time between load and unload;
 *  - no export ever reports more than its yes/no answer; a missing set, hash,
 *    key or mutex is never an error.
 *
 * The full reference for host authors, export by export (ownership of every
 * handle, missing names, null pointers, refused memory, threads), and how
 * the library finds the runtime: docs/reference.md, with the example host
 * that calls every export in examples/host (both in the source tree, and
 * below share/doc/dorvaneu in an installed tree or release archive).
 */
#ifndef DORVANEU_H
#define DORVANEU_H

#include <stdint.h>

/* The version of this header and of the library it declares (CHANGELOG.md).
 * Within one major version the 29 exports and their behaviour stay as they
 * are; the build refuses to configure when these disagree with the project
 * version. */
#define DORVANEU_VERSION_MAJOR 1
#define DORVANEU_VERSION_MINOR 0
#define DORVANEU_VERSION_PATCH 0
#define DORVANEU_VERSION_STRING "1.0.0"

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
 * a pointer to the caller's variable holding the array handle. Handles the
 * caller passes in to be read stay the caller's; an export that writes an
 * array of strings frees the old array, with its elements, and stores a new
 * one that the caller then owns (docs/reference.md, "Runtime data").
 *
 * A runtime string read as text (a name, an element, a key) loses one
 * trailing NUL byte, and text written into one (a name, an element, a key)
 * loses one trailing NUL in turn, so text that ends in NUL does not come
 * back as it went in: "a\0\0" is stored as "a\0" and written back as "a".
 * Hash items keep every byte both ways.
 *
 * Seven exports call the runtime, each marked "Calls the runtime" below:
 * when no runtime module can be found for the calling thread, or a runtime
 * function cannot be bound in it, they end the process (exit code 1) after
 * a message ("Fatal Error" message box on Windows, standard error on
 * Linux). No other export calls the runtime or ever ends the process.
 */
typedef struct HostStringBlock** HostStringHandle;
typedef struct HostStringArrayBlock** HostStringArrayHandle;
typedef struct HostU32ArrayBlock** HostU32ArrayHandle;

/* ---- Named sets of byte strings ----------------------------------------
 * A set is an ordered collection of distinct byte strings, found by its name.
 * Names and strings compare as unsigned bytes (a prefix sorts first), case
 * counts, nothing is trimmed; the empty text is a valid name and string. A
 * number is stored as its "%u" text, so numbers and strings share one set.
 * None of the seven plain set exports calls the runtime.
 * (docs/reference.md, "Named sets")
 */

/* Adds `string` to the set; a missing set is created holding just it. */
DORVANEU_EXPORT void vexuInsertStringIntoSet(const char* setName, const char* string);
/* Adds the decimal text of `number`; a missing set is created. */
DORVANEU_EXPORT void vexuInsertU32IntoSet(const char* setName, uint32_t number);
/* Removes `string` from the set; the set stays, even when empty; a missing
 * set is not created. */
DORVANEU_EXPORT void vexuRemoveStringFromSet(const char* setName, const char* string);
/* Removes the decimal text of `number` from the set, as above. */
DORVANEU_EXPORT void vexuRemoveU32FromSet(const char* setName, uint32_t number);
/* 1 when the set exists and holds `string`, else 0; creates nothing. */
DORVANEU_EXPORT int32_t vexuStringExistsInSet(const char* setName, const char* string);
/* 1 when the set exists and holds the decimal text of `number`, else 0. */
DORVANEU_EXPORT int32_t vexuU32ExistsInSet(const char* setName, uint32_t number);
/* Removes the set with all its strings; a missing name does nothing. */
DORVANEU_EXPORT void vexuDeleteSet(const char* setName);

/* Sets on runtime data. Conversion failures are never reported; a null
 * pointer to the caller's array variable receives nothing. What the caller's
 * handles hold when the runtime refuses memory: docs/reference.md, "Set
 * exports on runtime data". */

/* Creates an empty set named by the runtime string `name` (one trailing NUL
 * dropped; inner NULs kept); an empty, null or data-less string asks for a
 * generated name ("~snarvSet~" and a counter). On 1 the set's name is
 * written back into that same string (not when `name` is null), less one
 * trailing NUL: a name given as "a\0\0" comes back as "a", which names
 * another set. 0 when the name is taken, and then the string is left
 * untouched. Calls the runtime (to write the name back). */
DORVANEU_EXPORT int32_t vexuCreateSet(HostStringHandle name);
/* Adds every string of the runtime array `*strings`, in array order, each
 * as one insertion (a missing set is created by the first); a null pointer,
 * a null handle or an empty array inserts nothing and creates no set. */
DORVANEU_EXPORT void vexuInsertStringsIntoSet(const char* setName, HostStringArrayHandle* strings);
/* Frees the array `*strings` holds, with all its strings, and stores a new
 * array of the set's strings in ascending byte order, each less one
 * trailing NUL (the elements "a" and "a\0" both come back as "a"; an array
 * of 0 elements for a missing set). Calls the runtime. */
DORVANEU_EXPORT void vexuGetStringsFromSet(const char* setName, HostStringArrayHandle* strings);
/* Writes the set's strings, in their ascending text order, as unsigned 32-bit
 * numbers into the runtime array `*numbers` (allocated when it holds null,
 * resized otherwise; an array of 0 elements for a missing set). Each text is
 * read by one rule: leading white space (space, \t, \n, \v, \f, \r) is
 * skipped, then the decimal digits that follow give the number, saturating
 * at 4294967295; anything after them is ignored; no digit there (a "+" or
 * "-" sign included) gives 0. So "1", "10", "2" give 1, 10, 2 and "5", "05"
 * give 5 twice. Calls the runtime. */
DORVANEU_EXPORT void vexuGetU32sFromSet(const char* setName, HostU32ArrayHandle* numbers);

/* ---- Named hashes -------------------------------------------------------
 * A hash maps unique keys to opaque items, found by its name. Names and keys
 * compare as unsigned bytes (a prefix sorts first), case counts, nothing is
 * trimmed; the empty text is a valid name and key, the empty item a valid
 * item. Items are runtime strings read and written byte for byte, every NUL
 * included. Keys in a runtime array lose one trailing NUL byte, as every
 * runtime string read as text does, and keys and names written back lose
 * one again; items never do. Generated names are "~snarv~" followed by the
 * hash counter in signed decimal.
 * (docs/reference.md, "Named hashes")
 */

/* Creates an empty hash under the name in `name` (a generated one when the
 * string is empty or the handle null) and writes the name back into `name`,
 * less one trailing NUL as vexuCreateSet does (unless the handle is null).
 * 1 when created; 0, leaving `name` untouched, when the name is taken.
 * Calls the runtime (to write the name back). */
DORVANEU_EXPORT int32_t vexuCreateHash(HostStringHandle name);
/* Removes the hash with all its keys and items; a missing name does nothing. */
DORVANEU_EXPORT void vexuDeleteHash(const char* hashName);
/* Stores the item held by `item` (all its bytes; a null handle is the empty
 * item) under `key`, replacing the key's item; a missing hash is created. */
DORVANEU_EXPORT void vexuInsertItemIntoHash(const char* hashName, const char* key,
                                            HostStringHandle item);
/* Stores the pairs of equal positions of the two arrays, as many as the
 * shorter one has, in one atomic step; a repeated key keeps its last item. A
 * missing hash is created, even with no pair. A null pointer or handle is an
 * empty array. */
DORVANEU_EXPORT void vexuInsertItemsIntoHash(const char* hashName, HostStringArrayHandle* keys,
                                             HostStringArrayHandle* items);
/* 1 when the hash holds `key`: the runtime string `item` (resized in place,
 * never replaced; a null handle receives nothing) then holds the key's item,
 * length 0 for the empty item, unless the runtime refused the room. 0 when
 * hash or key is missing; `item` is then untouched. Calls the runtime (when
 * the key is found and `item` is not null). */
DORVANEU_EXPORT int32_t vexuGetItemFromHash(const char* hashName, const char* key,
                                            HostStringHandle item);
/* Replaces both arrays (the old ones are freed with their elements) with one
 * snapshot of the hash: its keys in ascending order and their items at the
 * same positions; a missing hash gives two new arrays of 0 elements. A null
 * pointer receives nothing. Calls the runtime. */
DORVANEU_EXPORT void vexuGetItemsFromHash(const char* hashName, HostStringArrayHandle* keys,
                                          HostStringArrayHandle* items);
/* Removes the key with its item; 1 when hash and key existed, else 0. The
 * hash stays, even when empty. */
DORVANEU_EXPORT int32_t vexuDeleteItemFromHash(const char* hashName, const char* key);
/* 1 when the hash exists and holds `key`, else 0; creates nothing. */
DORVANEU_EXPORT int32_t vexuHashKeyExists(const char* hashName, const char* key);
/* Replaces the array (the old one is freed with its elements) with the names
 * of all hashes in ascending order (an array of 0 elements when there are
 * none). Calls the runtime. */
DORVANEU_EXPORT void vexuGetMapNames(HostStringArrayHandle* names);

/* ---- Named mutexes ------------------------------------------------------
 * A named mutex is a counting semaphore that starts with a count of 1 and has
 * no owner: any thread may release it, and each release beyond the first
 * lets one more acquisition pass. Names are compared byte for byte, case-
 * sensitively; the empty text is a name like any other. A waiting thread
 * holds no lock of the library. The mutex exports never call the runtime.
 * (docs/reference.md, "Named mutexes")
 */
/* 1 when a mutex with count 1 was created under name; 0 when the name exists. */
DORVANEU_EXPORT int32_t vexuMutexCreate(const char* name);
/* 1 when the count was taken within timeoutMilliseconds (4294967295: no
 * limit, 0: only tests); 0 at once for an unknown name, or on time-out. */
DORVANEU_EXPORT int32_t vexuMutexAcquire(const char* name, uint32_t timeoutMilliseconds);
/* 1 when the name exists (its count is raised by one); 0 otherwise. */
DORVANEU_EXPORT int32_t vexuMutexRelease(const char* name);
/* 1 when the name existed and is gone (a thread still waiting on it ends its
 * wait as usual); 0 otherwise. */
DORVANEU_EXPORT int32_t vexuMutexDestroy(const char* name);

/* ---- Trace -------------------------------------------------------------- */

/* Writes `text` to the debugger output (standard error on Linux) exactly as it
 * is, percent signs included, cut to its first 511 bytes; nothing is added
 * before or after it. A null text writes nothing. */
DORVANEU_EXPORT void vexuTrace(const char* text);

/* ---- Runtime binding ----------------------------------------------------
 * Which runtime module serves a thread: its value in the host's thread-local
 * slot, then the module set here, then the executable when it exports
 * "gZKRTVersion" or "ZkAllocZoneHandle", then a loaded "zkrt.dll" /
 * "zkffrt.dll" (Linux: "libzkrt.so" / "libzkffrt.so"). A module handle is
 * the address where the module's image starts: the HMODULE on Windows, the
 * dladdr() dli_fbase on Linux (not the dlopen handle). Values are used
 * without any check. (docs/reference.md, "Guide: how the library finds and
 * binds the runtime", and the three fatal messages.)
 */

/* Sets the runtime module that serves every thread whose thread-local slot
 * (SetZKRTTLSIndex) names none; null clears it. Then calls the hook. */
DORVANEU_EXPORT void SetZKRTModule(void* module);
/* Sets the thread-local slot (Windows: TLS index; Linux: pthread_key_t) whose
 * per-thread value, when not null, names the runtime module serving that
 * thread; 4294967295 means no slot. Then calls the hook. */
DORVANEU_EXPORT void SetZKRTTLSIndex(uint32_t index);
/* One empty function under two names, called after each setter has stored. */
DORVANEU_EXPORT void SetZKRTModuleHook(void);
DORVANEU_EXPORT void SetZKRTTLSIndexHook(void);

#ifdef __cplusplus
}
#endif

#endif /* DORVANEU_H */
