#include "export_table.h"

#include "support/shared_library.h"
#include "support/standin_runtime.h"

namespace dorvaneu_test {

ExportTable bindExports(const SharedLibrary& library) {
  ExportTable table;
#define DORVANEU_BIND(name) library.bind(table.name, #name)
  DORVANEU_BIND(vexuInsertStringIntoSet);
  DORVANEU_BIND(vexuInsertU32IntoSet);
  DORVANEU_BIND(vexuRemoveStringFromSet);
  DORVANEU_BIND(vexuRemoveU32FromSet);
  DORVANEU_BIND(vexuStringExistsInSet);
  DORVANEU_BIND(vexuU32ExistsInSet);
  DORVANEU_BIND(vexuDeleteSet);
  DORVANEU_BIND(vexuCreateSet);
  DORVANEU_BIND(vexuInsertStringsIntoSet);
  DORVANEU_BIND(vexuGetStringsFromSet);
  DORVANEU_BIND(vexuGetU32sFromSet);
  DORVANEU_BIND(vexuCreateHash);
  DORVANEU_BIND(vexuDeleteHash);
  DORVANEU_BIND(vexuInsertItemIntoHash);
  DORVANEU_BIND(vexuInsertItemsIntoHash);
  DORVANEU_BIND(vexuGetItemFromHash);
  DORVANEU_BIND(vexuGetItemsFromHash);
  DORVANEU_BIND(vexuDeleteItemFromHash);
  DORVANEU_BIND(vexuHashKeyExists);
  DORVANEU_BIND(vexuGetMapNames);
  DORVANEU_BIND(vexuMutexCreate);
  DORVANEU_BIND(vexuMutexAcquire);
  DORVANEU_BIND(vexuMutexRelease);
  DORVANEU_BIND(vexuMutexDestroy);
  DORVANEU_BIND(vexuTrace);
  DORVANEU_BIND(SetZKRTModule);
  DORVANEU_BIND(SetZKRTTLSIndex);
  DORVANEU_BIND(SetZKRTModuleHook);
  DORVANEU_BIND(SetZKRTTLSIndexHook);
#undef DORVANEU_BIND
  return table;
}

const ExportTable& loadedExports() {
  static const ExportTable* table = [] {
    StandinRuntime::instance();  // the runtime is loaded before the library calls it
    static SharedLibrary* library = new SharedLibrary(libraryFileName());
    return new ExportTable(bindExports(*library));
  }();
  return *table;
}

}  // namespace dorvaneu_test
