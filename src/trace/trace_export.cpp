// The trace export: the caller's text goes out through TracePrintf as the
// argument of "%s", never as the format, so percent signs in it come out as
// they are; nothing is added before or after it.
#include "dorvaneu.h"
#include "frame/export_boundary.h"
#include "trace/trace_printf.h"

extern "C" DORVANEU_EXPORT void vexuTrace(const char* text) {
  if (text == nullptr) return;
  nDORVANE100::runExport([text] { nDORVANE100::TracePrintf("%s", text); });
}
