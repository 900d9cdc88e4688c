/*
 * Fills an ExportTable with the addresses of functions bound at link time, so that callers reach
 * them through the same table type as those of a library loaded at run time.
 */
#include "export_table.h"

namespace dorvaneu_test {

const ExportTable& linkedExports() {
  // Built on the first call, even if threads race to make it; later calls return the same table.
  static const ExportTable table = [] {
    ExportTable linked;
// DORVANEU_LINK(vexuTrace) becomes linked.vexuTrace = &::vexuTrace, so field and global function
// must share one spelling and have matching types, or the build fails.
#define DORVANEU_LINK(name) linked.name = &::name
    // Assignment goes by name, so the order is free, but nothing here notices a field left out of
    // the list.
    DORVANEU_LINK(vexuInsertStringIntoSet);
    DORVANEU_LINK(vexuInsertU32IntoSet);
    DORVANEU_LINK(vexuRemoveStringFromSet);
    DORVANEU_LINK(vexuRemoveU32FromSet);
    DORVANEU_LINK(vexuStringExistsInSet);
    DORVANEU_LINK(vexuU32ExistsInSet);
    DORVANEU_LINK(vexuDeleteSet);
    DORVANEU_LINK(vexuCreateSet);
    DORVANEU_LINK(vexuInsertStringsIntoSet);
    DORVANEU_LINK(vexuGetStringsFromSet);
    DORVANEU_LINK(vexuGetU32sFromSet);
    DORVANEU_LINK(vexuCreateHash);
    DORVANEU_LINK(vexuDeleteHash);
    DORVANEU_LINK(vexuInsertItemIntoHash);
    DORVANEU_LINK(vexuInsertItemsIntoHash);
    DORVANEU_LINK(vexuGetItemFromHash);
    DORVANEU_LINK(vexuGetItemsFromHash);
    DORVANEU_LINK(vexuDeleteItemFromHash);
    DORVANEU_LINK(vexuHashKeyExists);
    DORVANEU_LINK(vexuGetMapNames);
    DORVANEU_LINK(vexuMutexCreate);
    DORVANEU_LINK(vexuMutexAcquire);
    DORVANEU_LINK(vexuMutexRelease);
    DORVANEU_LINK(vexuMutexDestroy);
    DORVANEU_LINK(vexuTrace);
    DORVANEU_LINK(SetZKRTModule);
    DORVANEU_LINK(SetZKRTTLSIndex);
    DORVANEU_LINK(SetZKRTModuleHook);
    DORVANEU_LINK(SetZKRTTLSIndexHook);
#undef DORVANEU_LINK
    return linked;
  }();
  return table;
}

}  // namespace dorvaneu_test
