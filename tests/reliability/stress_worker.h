// One of the stress threads. Each worker replays its own pseudo-random
// sequence of export calls (seeded by its index) and checks every answer it
// can know:
//  - objects it owns alone (a set, a hash, a mutex and the names generated
//    for it) against an exact model, call by call;
//  - objects all workers share only by invariants that no interleaving can
//    break: inserts of known values only grow a set; a batch is seen whole or
//    not at all; a set or hash only ever holds what some worker put in;
//  - a plain counter guarded by a shared mutex, which must come out exact.
// Null names and texts, null handles, handles without data, negative counts
// and lengths and null array variables are mixed in; each must do what the
// public header promises and leave everything else as it was.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "deterministic_random.h"
#include "export_table.h"
#include "host_binding.h"
#include "runtime_inputs.h"
#include "support/standin_runtime.h"

namespace dorvaneu_test {

// What all workers share: the names of the shared objects, the counter the
// shared lock guards, and the runtime module handle the binding calls name.
struct SharedObjects {
  static constexpr const char* kGrowingSet = "stress.shared.grow";
  static constexpr const char* kChurnSet = "stress.shared.churn";
  static constexpr const char* kEmptyName = "";  // a set and a hash under it
  static constexpr const char* kBatchHash = "stress.shared.batches";
  static constexpr const char* kLock = "stress.shared.lock";
  static constexpr const char* kVolatileMutex = "stress.shared.volatile";
  static constexpr int kBatchKeys = 12;
  static constexpr uint32_t kChurnNumbers = 48;

  // Guarded by the kLock mutex only: plain, non-atomic on purpose.
  uint64_t guardedCounter = 0;
  int guardedOwner = -1;

  // What the binding calls name: the runtime module, and a thread-local slot
  // of the host's in which even workers name that module and odd ones none.
  void* runtimeModule = nullptr;
  uint32_t threadSlot = 0;
};

// The hash under the empty name holds exactly one item per key.
std::string emptyNameHashItem(const std::string& key);
// The shared batch hash: worker w's keys and the item of its batch `generation`.
std::string batchKey(int worker, int index);
std::string batchItem(int worker, uint32_t generation);
// The worker whose batch `key` or `item` belongs to, or -1 for a foreign one;
// `generation` receives the item's generation.
int batchKeyOwner(const std::string& key);
int batchItemOwner(const std::string& item, uint32_t& generation);

class StressWorker {
 public:
  StressWorker(int index, int workerCount, const ExportTable& exports, SharedObjects& shared);

  // Runs `operations` randomly chosen steps. The worker counts the export
  // calls it made and the malformed inputs among them.
  void run(int operations);

  // ---- What the final comparison needs ----------------------------------
  struct SetModel {
    bool exists = false;
    std::set<std::string> strings;
  };
  struct HashModel {
    bool exists = false;
    std::map<std::string, std::string> items;
  };
  struct MutexModel {
    bool exists = false;
    int64_t count = 0;
  };

  const std::string& setName() const { return setName_; }
  const std::string& hashName() const { return hashName_; }
  const std::string& mutexName() const { return mutexName_; }
  const SetModel& set() const { return set_; }
  const HashModel& hash() const { return hash_; }
  const MutexModel& mutex() const { return mutex_; }
  // Generated names the worker was handed back, and how many generated names
  // went to a null handle (created, but never seen).
  const std::vector<std::string>& generatedSets() const { return generatedSets_; }
  const std::vector<std::string>& generatedHashes() const { return generatedHashes_; }
  int64_t unseenGeneratedHashes() const { return unseenGeneratedHashes_; }
  // Everything this worker inserted into the shared sets and the hash under
  // the empty name.
  const std::set<std::string>& grown() const { return grown_; }
  const std::set<std::string>& emptyNameSetStrings() const { return emptyNameSet_; }
  const std::set<std::string>& emptyNameHashKeys() const { return emptyNameHashKeys_; }
  // The generation of the worker's last batch in the shared hash (0: none).
  uint32_t lastBatch() const { return batchGeneration_; }
  uint64_t guardedIncrements() const { return guardedIncrements_; }

  int64_t calls() const { return calls_; }
  int64_t badInputs() const { return badInputs_; }
  int64_t mismatches() const { return mismatches_; }
  const std::vector<std::string>& firstMismatches() const { return firstMismatches_; }

 private:
  // Private objects, one step each.
  void setStep();
  void setRuntimeStep();
  void hashStep();
  void hashBatchStep();
  void hashSnapshotStep();
  void mutexStep();
  // Shared objects.
  void growingSetStep();
  void churnSetStep();
  void emptyNameStep();
  void batchHashStep();
  void guardedCounterStep();
  void volatileMutexStep();
  void mapNamesStep();
  void traceAndBindingStep();
  void nullArgumentStep();

  void checkSetContents(const char* what);
  void checkHashContents(const char* what);
  void checkYesNo(int32_t answer, const char* what);
  void expect(bool holds, const std::string& what);
  void count(bool malformed = false) {
    ++calls_;
    if (malformed) ++badInputs_;
  }

  std::string pickSetText();
  std::string pickKey();
  std::string pickItem();
  StringForm pickItemForm();
  enum class ElementKind { kSetText, kKey, kItem };
  // Up to `most` elements of one kind.
  std::vector<Element> pickElements(ElementKind kind, uint32_t most);
  ArrayForm pickArrayForm();

  const int index_;
  const int workerCount_;
  const ExportTable& x_;
  SharedObjects& shared_;
  StandinRuntime& runtime_;
  DeterministicRandom random_;
  int64_t step_ = 0;

  const std::string setName_;
  const std::string hashName_;
  const std::string mutexName_;
  SetModel set_;
  HashModel hash_;
  MutexModel mutex_;
  std::vector<std::string> generatedSets_;
  std::vector<std::string> generatedHashes_;
  int64_t unseenGeneratedHashes_ = 0;

  std::set<std::string> grown_;
  std::vector<std::string> lastGrowingSnapshot_;
  std::set<std::string> emptyNameSet_;
  std::set<std::string> emptyNameHashKeys_;
  uint32_t batchGeneration_ = 0;
  std::vector<uint32_t> batchSeen_;  // per writer, the newest generation seen
  uint64_t guardedIncrements_ = 0;

  // Arrays the library wrote for this worker; handed back to the next call
  // of the same export, which must free them, and freed at the end.
  HostStringArrayHandle strings_ = nullptr;
  HostU32ArrayHandle numbers_ = nullptr;
  HostStringArrayHandle keys_ = nullptr;
  HostStringArrayHandle items_ = nullptr;
  HostStringArrayHandle names_ = nullptr;

  int64_t calls_ = 0;
  int64_t badInputs_ = 0;
  int64_t mismatches_ = 0;
  std::vector<std::string> firstMismatches_;

 public:
  ~StressWorker();
  StressWorker(const StressWorker&) = delete;
  StressWorker& operator=(const StressWorker&) = delete;
};

}  // namespace dorvaneu_test
