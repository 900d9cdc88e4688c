// The binding cache: one slot per runtime module, take-over of an unloaded
// module's slot, re-binding when a new module appears at an old address, and
// no thread ever given another module's function, however many threads
// resolve at once.
#include <atomic>
#include <thread>
#include <vector>

#include "binding_fixture.h"
#include "host/runtime_interface.h"
#include "platform/module.h"

namespace dorvaneu_test {
namespace {

using nDORVANE100::kSlotsPerRecord;
using nDORVANE100::resolveRuntimeFunction;

uint64_t wordOf(const void* handle) { return reinterpret_cast<uintptr_t>(handle); }

class BindingCacheTest : public BindingTest {
 protected:
  // zkrt_fleet_1 .. zkrt_fleet_<count>, all loaded.
  static std::vector<std::unique_ptr<RuntimeCopy>> loadFleet(int count) {
    std::vector<std::unique_ptr<RuntimeCopy>> fleet;
    for (int index = 1; index <= count; ++index) {
      fleet.push_back(std::make_unique<RuntimeCopy>("zkrt_fleet_" + std::to_string(index)));
    }
    return fleet;
  }

  // Every copy resolves to its own export, and a call reaches it.
  static void expectEachServedByItself(tFunctionRecord& record,
                                       const std::vector<RuntimeCopy*>& copies) {
    for (RuntimeCopy* copy : copies) {
      void* function = resolveFor(record, *copy);
      ASSERT_EQ(function, copy->symbol(record.name)) << "module " << copy->handle();
      const int64_t before = copy->calls(kZkrtCharCount);
      EXPECT_EQ(reinterpret_cast<decltype(&ZkCharCount)>(function)("four"), 4);
      EXPECT_EQ(copy->calls(kZkrtCharCount), before + 1);
    }
  }
};

TEST_F(BindingCacheTest, EightModulesEachGetASlotOfTheirOwn) {
  auto fleet = loadFleet(8);
  std::vector<RuntimeCopy*> copies;
  for (auto& copy : fleet) copies.push_back(copy.get());
  auto record = freshRecord("ZkCharCount");

  expectEachServedByItself(*record, copies);
  // Asked again, in reverse order: still each its own, from its own slot.
  std::vector<RuntimeCopy*> reversed(copies.rbegin(), copies.rend());
  expectEachServedByItself(*record, reversed);
  for (size_t slot = 0; slot < kSlotsPerRecord; ++slot) {
    EXPECT_EQ(record->slots[slot].module.load(), wordOf(copies[slot]->handle())) << slot;
  }
}

TEST_F(BindingCacheTest, NinthModuleTakesOverTheSlotOfAnUnloadedOne) {
  auto fleet = loadFleet(9);  // all loaded at once: nine distinct addresses
  std::vector<RuntimeCopy*> firstEight;
  for (int index = 0; index < 8; ++index) firstEight.push_back(fleet[index].get());
  auto record = freshRecord("ZkCharCount");
  expectEachServedByItself(*record, firstEight);

  void* unloaded = fleet[2]->handle();
  fleet[2]->unload();
  ASSERT_FALSE(nDORVANE100::platform::isModuleLoaded(unloaded));

  expectEachServedByItself(*record, {fleet[8].get()});
  EXPECT_EQ(record->slots[2].module.load(), wordOf(fleet[8]->handle()));
  // The seven others kept their slots.
  std::vector<RuntimeCopy*> stillLoaded;
  for (int index : {0, 1, 3, 4, 5, 6, 7}) stillLoaded.push_back(fleet[index].get());
  expectEachServedByItself(*record, stillLoaded);
  for (int index : {0, 1, 3, 4, 5, 6, 7}) {
    EXPECT_EQ(record->slots[index].module.load(), wordOf(fleet[index]->handle())) << index;
  }
}

TEST_F(BindingCacheTest, ModuleAtAnUnloadedOnesAddressWithAnotherStampIsReBound) {
  auto record = freshRecord("ZkCharCount");
  auto first = std::make_unique<RuntimeCopy>("zkrt_here_a");
  expectEachServedByItself(*record, {first.get()});
  void* address = first->handle();
  const uint32_t firstStamp = nDORVANE100::platform::moduleStamp(address);
  first.reset();

  RuntimeCopy second("zkrt_here_b");
  if (second.handle() != address) {
    ASSERT_FALSE(kFixedImageBases) << "the fixed image base was not honoured";
    GTEST_SKIP() << "the loader placed the second module elsewhere";
  }
  const uint32_t secondStamp = nDORVANE100::platform::moduleStamp(second.handle());
  ASSERT_NE(secondStamp, firstStamp);
  expectEachServedByItself(*record, {&second});
  EXPECT_EQ(record->slots[0].module.load(), wordOf(address));
  // The slot now carries the new module's stamp (its low 32 bits).
  EXPECT_EQ(record->slots[0].stamp.load() & 0xFFFFFFFFu, secondStamp);
  EXPECT_EQ(record->slots[1].stamp.load(), 0u) << "re-bound in place, no second slot";
}

TEST_F(BindingCacheTest, NinthModuleWithAllEightStillLoadedStops) {
  auto fleet = loadFleet(9);
  EXPECT_EXIT(
      {
        nDORVANE100::platform::replaceMessageBoxForTesting(&recordFatalMessage);
        for (auto& copy : fleet) {
          SetZKRTModule(copy->handle());
          ZkCharCount("through the library's own entry");
        }
      },
      ::testing::ExitedWithCode(1),
      ::testing::EndsWith(recordedStop(
          "zelkorv.lib was unable to locate a suitable location to resolve \"ZkCharCount\". "
          "This may happen when too many instances of Zelkor have been loaded into the same "
          "process.")));
}

// Many threads resolve one record at once, each for the module its
// thread-local slot names; answers must always be the thread's own module's.
class ConcurrentResolution : public BindingCacheTest {
 protected:
  void SetUp() override {
    slot_ = createThreadSlot();
    SetZKRTTLSIndex(slot_);
  }
  void TearDown() override {
    BindingCacheTest::TearDown();
    deleteThreadSlot(slot_);
  }

  // Runs `threadsPerModule` threads per module, `rounds` resolutions each;
  // answers how many resolutions gave a function other than the module's own.
  int64_t wrongAnswers(tFunctionRecord& record, const std::vector<RuntimeCopy*>& modules,
                       int threadsPerModule, int rounds) {
    std::atomic<int64_t> wrong{0};
    std::atomic<int> ready{0};
    const int threadCount = threadsPerModule * static_cast<int>(modules.size());
    std::vector<std::thread> threads;
    for (int thread = 0; thread < threadCount; ++thread) {
      RuntimeCopy* module = modules[thread % modules.size()];
      threads.emplace_back([&, module] {
        setThreadSlot(slot_, module->handle());
        const void* own = module->symbol(record.name);
        ready.fetch_add(1);
        while (ready.load() < threadCount) std::this_thread::yield();
        for (int round = 0; round < rounds; ++round) {
          if (resolveRuntimeFunction(record) != own) wrong.fetch_add(1);
        }
      });
    }
    for (auto& thread : threads) thread.join();
    return wrong.load();
  }

  uint32_t slot_ = 0;
};

TEST_F(ConcurrentResolution, ModulesWithOneStampNeverGetEachOthersFunction) {
  RuntimeCopy twinA("zkrt_twin_a");
  RuntimeCopy twinB("zkrt_twin_b");
  ASSERT_NE(twinA.handle(), twinB.handle());
  ASSERT_EQ(nDORVANE100::platform::moduleStamp(twinA.handle()),
            nDORVANE100::platform::moduleStamp(twinB.handle()));
  // Both names differ in where they live in the two modules, so a mix-up shows.
  for (const char* name : {"ZkCharCount", "ZkAllocHandle"}) {
    auto record = freshRecord(name);
    EXPECT_EQ(wrongAnswers(*record, {&twinA, &twinB}, 3, 20000), 0) << name;
  }
}

TEST_F(ConcurrentResolution, RacingClaimsGiveEachModuleExactlyOneSlot) {
  auto fleet = loadFleet(8);
  std::vector<RuntimeCopy*> modules;
  for (auto& copy : fleet) modules.push_back(copy.get());
  auto record = freshRecord("ZkCharCount");
  EXPECT_EQ(wrongAnswers(*record, modules, 2, 2000), 0);
  for (RuntimeCopy* module : modules) {
    int slots = 0;
    for (const auto& slot : record->slots) slots += slot.module.load() == wordOf(module->handle());
    EXPECT_EQ(slots, 1) << "module " << module->handle();
  }
}

}  // namespace
}  // namespace dorvaneu_test
