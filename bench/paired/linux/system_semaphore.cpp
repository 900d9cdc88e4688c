// Linux part of paired/system_semaphore.h.
#include "paired/system_semaphore.h"

#include <semaphore.h>

#include <cerrno>

namespace dorvaneu_bench::paired {
namespace {

static_assert(sizeof(sem_t) <= 64);

sem_t* semaphoreOf(unsigned char* storage) { return reinterpret_cast<sem_t*>(storage); }

}  // namespace

SystemSemaphore::SystemSemaphore() : storage_{} { sem_init(semaphoreOf(storage_), 0, 1); }

SystemSemaphore::~SystemSemaphore() { sem_destroy(semaphoreOf(storage_)); }

void SystemSemaphore::acquire() {
  while (sem_wait(semaphoreOf(storage_)) != 0 && errno == EINTR) {
  }
}

bool SystemSemaphore::tryAcquire() { return sem_trywait(semaphoreOf(storage_)) == 0; }

void SystemSemaphore::release() { sem_post(semaphoreOf(storage_)); }

}  // namespace dorvaneu_bench::paired
