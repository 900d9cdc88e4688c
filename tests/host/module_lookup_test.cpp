// The module look-up on Linux: a name is found in the module's own dynamic
// symbol table, through whichever hash table the module carries, and only
// where the module itself defines it; unloaded modules are never followed;
// a load identity names one load of one module.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <link.h>

#include <set>
#include <string>

#include "platform/module.h"
#include "runtime_copies.h"

namespace dorvaneu_test {
namespace {

namespace platform = nDORVANE100::platform;

// The dynamic tags of the loaded module whose handle is `module`.
std::set<int64_t> dynamicTags(void* module) {
  struct tQuery {
    uintptr_t module;
    std::set<int64_t> tags;
  } query{reinterpret_cast<uintptr_t>(module), {}};
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) {
        auto& query = *static_cast<tQuery*>(data);
        const ElfW(Phdr)* dynamic = nullptr;
        uintptr_t base = 0;
        for (int i = info->dlpi_phnum - 1; i >= 0; --i) {
          const ElfW(Phdr)& segment = info->dlpi_phdr[i];
          if (segment.p_type == PT_LOAD)
            base = (info->dlpi_addr + segment.p_vaddr) & ~uintptr_t{4095};
          if (segment.p_type == PT_DYNAMIC) dynamic = &segment;
        }
        if (base != query.module || dynamic == nullptr) return 0;
        for (auto* entry = reinterpret_cast<const ElfW(Dyn)*>(info->dlpi_addr + dynamic->p_vaddr);
             entry->d_tag != DT_NULL; ++entry) {
          query.tags.insert(entry->d_tag);
        }
        return 1;
      },
      &query);
  return query.tags;
}

struct HashStyle {
  const char* module;
  bool gnuHash;
  bool sysvHash;
};

class ModuleLookup : public ::testing::TestWithParam<HashStyle> {};

TEST_P(ModuleLookup, FindsWhatTheModuleDefinesAndNothingElse) {
  RuntimeCopy probe(GetParam().module);
  void* module = probe.handle();
  const std::set<int64_t> tags = dynamicTags(module);
  ASSERT_EQ(tags.count(DT_GNU_HASH) == 1, GetParam().gnuHash) << "the probe is not built as named";
  ASSERT_EQ(tags.count(DT_HASH) == 1, GetParam().sysvHash) << "the probe is not built as named";
  ASSERT_EQ(tags.count(DT_VERSYM), 1u);

  // Every function, each at the loader's own address for it.
  for (int n = 10; n < 50; ++n) {
    const std::string name = "probe_" + std::to_string(n);
    void* found = platform::findModuleSymbol(module, name.c_str());
    ASSERT_NE(found, nullptr) << name;
    EXPECT_EQ(found, probe.symbol(name.c_str())) << name;
    EXPECT_EQ(reinterpret_cast<int (*)()>(found)(), n) << name;
  }
  // A data symbol.
  void* version = platform::findModuleSymbol(module, "gZKRTVersion");
  ASSERT_NE(version, nullptr);
  EXPECT_EQ(version, probe.symbol("gZKRTVersion"));
  EXPECT_EQ(*static_cast<const uint32_t*>(version), 0x00020004u);
  // The default version of a name that also has an older one.
  void* versioned = platform::findModuleSymbol(module, "probe_versioned");
  ASSERT_NE(versioned, nullptr);
  EXPECT_EQ(reinterpret_cast<int (*)()>(versioned)(), 2);

  // Not exports of this module: names it does not have, names it only
  // refers to (the loader finds strlen in the C library, and nothing defines
  // ZkFreeHandle), a hidden function, a thread-local variable, a prefix and
  // an extension of an exported name.
  ASSERT_NE(probe.symbol("strlen"), nullptr);
  for (const char* name : {"ZkAllocHandle", "strlen", "ZkFreeHandle", "probeHidden",
                           "probeThreadLocal", "probe_1", "probe_100", "", "probeVersionedNew"}) {
    EXPECT_EQ(platform::findModuleSymbol(module, name), nullptr) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(EveryHashStyle, ModuleLookup,
                         ::testing::Values(HashStyle{"symbol_probe_gnu", true, false},
                                           HashStyle{"symbol_probe_sysv", false, true},
                                           HashStyle{"symbol_probe_both", true, true}),
                         [](const ::testing::TestParamInfo<HashStyle>& info) {
                           return std::string(info.param.module);
                         });

TEST(ModuleLookupTest, ExecutableAnswersOnlyForWhatItDefines) {
  void* executable = platform::mainExecutable();
  ASSERT_NE(executable, nullptr);
  // The test program imports dlopen and exports nothing by these names.
  EXPECT_EQ(platform::findModuleSymbol(executable, "dlopen"), nullptr);
  EXPECT_EQ(platform::findModuleSymbol(executable, "gZKRTVersion"), nullptr);
}

TEST(ModuleLookupTest, UnloadedModuleIsNeitherListedNorSearched) {
  auto copy = std::make_unique<RuntimeCopy>("zkrt_fleet_5");
  void* module = copy->handle();
  ASSERT_NE(platform::findModuleSymbol(module, "ZkCharCount"), nullptr);
  copy.reset();
  EXPECT_FALSE(platform::isModuleLoaded(module));
  EXPECT_EQ(platform::findModuleSymbol(module, "ZkCharCount"), nullptr);
  EXPECT_EQ(platform::findModuleSymbol(nullptr, "ZkCharCount"), nullptr);
}

TEST(ModuleLookupTest, LoadIdentityNamesEachLoadWhileItLasts) {
  auto first = std::make_unique<RuntimeCopy>("zkrt_fleet_6");
  RuntimeCopy second("zkrt_fleet_7");
  const uintptr_t identity = platform::moduleLoadIdentity(first->handle());
  ASSERT_NE(identity, 0u);
  EXPECT_EQ(platform::moduleLoadIdentity(first->handle()), identity);
  EXPECT_NE(platform::moduleLoadIdentity(second.handle()), 0u);
  EXPECT_NE(platform::moduleLoadIdentity(second.handle()), identity);
  // A handle is the start of a module's mapping; an address inside it is none.
  EXPECT_EQ(platform::moduleLoadIdentity(first->symbol("ZkCharCount")), 0u);
  void* handle = first->handle();
  first.reset();
  EXPECT_EQ(platform::moduleLoadIdentity(handle), 0u);
  EXPECT_EQ(platform::moduleLoadIdentity(nullptr), 0u);
}

TEST(ModuleLookupTest, StampOfAModuleIsItsBuildIdEveryTime) {
  // zkrt_fleet_7's build id starts with its version, 17.2 (CMakeLists.txt).
  RuntimeCopy copy("zkrt_fleet_7");
  const uint32_t expected = 17u | (2u << 16);
  for (int read = 0; read < 3; ++read) {
    EXPECT_EQ(platform::moduleStamp(copy.handle()), expected) << "read " << read;
  }
}

}  // namespace
}  // namespace dorvaneu_test
