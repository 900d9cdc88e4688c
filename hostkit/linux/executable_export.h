// Linux half of DORVANEU_HOST_EXPORT, which marks a symbol of a program or
// module as exported from its image (the build hides every other symbol).
// The build puts one half's folder on the include path.
#pragma once

#define DORVANEU_HOST_EXPORT __attribute__((visibility("default")))
