// Win32 half of process_resources.h: open handles and the bytes in use in
// every heap of the process.
#include <windows.h>

#include <vector>

#include "reliability/process_resources.h"

namespace dorvaneu_test {

namespace {

// The system's list of all open handles (NtQuerySystemInformation, class
// SystemHandleInformation), one entry per handle with its process id.
struct tSystemHandleEntry {
  ULONG ownerProcess;  // the low 16 bits on Windows, all 32 under Wine
  BYTE objectType;
  BYTE flags;
  USHORT value;
  PVOID object;
  ULONG access;
};
struct tSystemHandleList {
  ULONG count;
  tSystemHandleEntry entries[1];
};
using tQuerySystemInformation = LONG(WINAPI*)(ULONG, PVOID, ULONG, PULONG);
constexpr ULONG kSystemHandleInformation = 16;
constexpr LONG kInfoLengthMismatch = static_cast<LONG>(0xC0000004L);

// The process's handles as the system lists them, or -1 when it cannot.
int64_t listedHandles() {
  const auto query = reinterpret_cast<tQuerySystemInformation>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQuerySystemInformation")));
  if (query == nullptr) return -1;
  std::vector<char> buffer(1 << 20);
  ULONG needed = 0;
  LONG status;
  while ((status = query(kSystemHandleInformation, buffer.data(), static_cast<ULONG>(buffer.size()),
                         &needed)) == kInfoLengthMismatch) {
    buffer.resize(buffer.size() * 2);
  }
  if (status != 0) return -1;
  const auto* list = reinterpret_cast<const tSystemHandleList*>(buffer.data());
  const ULONG self = GetCurrentProcessId();
  int64_t count = 0;
  for (ULONG i = 0; i < list->count; ++i) {
    const ULONG owner = list->entries[i].ownerProcess;
    if (owner == self || (self > 0xFFFF ? false : (owner & 0xFFFF) == self)) ++count;
  }
  return count;
}

// Takes every free index, counts them and gives them all back. The first
// index beyond the first 64 makes the system give the calling thread its
// expansion slots, once; a leak check takes its first count before it
// starts counting bytes.
int64_t freeTlsIndexes() {
  std::vector<DWORD> taken;
  for (DWORD index = TlsAlloc(); index != TLS_OUT_OF_INDEXES; index = TlsAlloc()) {
    taken.push_back(index);
  }
  for (DWORD index : taken) TlsFree(index);
  return static_cast<int64_t>(taken.size());
}

int64_t heapBytesInUse() {
  std::vector<HANDLE> heaps(64);
  DWORD count = GetProcessHeaps(static_cast<DWORD>(heaps.size()), heaps.data());
  if (count > heaps.size()) {
    heaps.resize(count);
    count = GetProcessHeaps(count, heaps.data());
  }
  int64_t bytes = 0;
  for (DWORD i = 0; i < count && i < heaps.size(); ++i) {
    if (!HeapLock(heaps[i])) continue;
    PROCESS_HEAP_ENTRY entry{};
    while (HeapWalk(heaps[i], &entry)) {
      if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) bytes += static_cast<int64_t>(entry.cbData);
    }
    HeapUnlock(heaps[i]);
  }
  return bytes;
}

}  // namespace

ProcessResources processResources() {
  ProcessResources resources;
  resources.tlsIndexesCounted = true;
  resources.tlsIndexesFree = freeTlsIndexes();
  // Wine answers GetProcessHandleCount with 0 whatever the process holds; a
  // live process always holds some handles, so 0 means "ask the system's
  // handle list instead".
  DWORD handles = 0;
  if (GetProcessHandleCount(GetCurrentProcess(), &handles) != 0 && handles > 0) {
    resources.handlesCounted = true;
    resources.handles = handles;
  } else {
    resources.handles = listedHandles();
    resources.handlesCounted = resources.handles >= 0;
  }
  resources.bytesCounted = true;
  resources.bytesInUse = heapBytesInUse();
  return resources;
}

}  // namespace dorvaneu_test
