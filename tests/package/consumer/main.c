/* Calls a few exports that need no runtime through the installed header and
 * library, and exits 1 when an answer is wrong. */
#include <dorvaneu.h>
#include <stdio.h>

/* The version macros are integer constants a preprocessor can compare. */
#if !defined(DORVANEU_VERSION_MAJOR) || DORVANEU_VERSION_MAJOR < 1 || \
    DORVANEU_VERSION_MINOR < 0 || DORVANEU_VERSION_PATCH < 0
#error "dorvaneu.h states no usable version"
#endif

/* Kept across the checks so that one run reports each mismatch, not just the first; main reads it
   once at the end. */
static int failures = 0;

/* Returns after a mismatch, so the checks that follow still run. The casts to int match %d on
   platforms where int32_t is another type. */
static void expect(int32_t answer, int32_t expected, const char* what) {
  if (answer != expected) {
    printf("dorvaneu consumer: %s answered %d, expected %d\n", what, (int)answer, (int)expected);
    ++failures;
  }
}

int main(void) {
  vexuInsertStringIntoSet("consumer", "alpha");
  vexuInsertU32IntoSet("consumer", 42u);
  expect(vexuStringExistsInSet("consumer", "alpha"), 1, "vexuStringExistsInSet(alpha)");
  expect(vexuStringExistsInSet("consumer", "beta"), 0, "vexuStringExistsInSet(beta)");
  /* The number inserted as 42u is found by its decimal text "42": numbers and strings share one
     set. */
  expect(vexuStringExistsInSet("consumer", "42"), 1, "vexuStringExistsInSet(42)");
  expect(vexuU32ExistsInSet("consumer", 42u), 1, "vexuU32ExistsInSet(42)");
  vexuDeleteSet("consumer");
  expect(vexuStringExistsInSet("consumer", "alpha"), 0, "vexuStringExistsInSet after delete");

  expect(vexuMutexCreate("consumer"), 1, "vexuMutexCreate");
  expect(vexuMutexAcquire("consumer", 0u), 1, "first vexuMutexAcquire");
  /* A new mutex admits one acquire. The first took it, and with 0 as second argument this one must
     answer 0, even on the same thread. */
  expect(vexuMutexAcquire("consumer", 0u), 0, "second vexuMutexAcquire");
  expect(vexuMutexRelease("consumer"), 1, "vexuMutexRelease");
  expect(vexuMutexDestroy("consumer"), 1, "vexuMutexDestroy");
  /* The first destroy removed the name, so there is nothing left to destroy. */
  expect(vexuMutexDestroy("consumer"), 0, "second vexuMutexDestroy");

  if (failures != 0) return 1;
  printf("dorvaneu consumer: ok (header version %s)\n", DORVANEU_VERSION_STRING);
  return 0;
}
