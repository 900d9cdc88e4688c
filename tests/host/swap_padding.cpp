// Padding for the two swap builds of the stand-in runtime (CMakeLists.txt):
// 16 KiB of int3, more than the runtime's own code, in the section the build
// names, so that an address of one build's code lies in the other build's
// padding.
#define DORVANEU_TEST_PADDING_TEXT(section) \
  asm(".pushsection " section ",\"ax\",@progbits\n.fill 16384, 1, 0xcc\n.popsection")
DORVANEU_TEST_PADDING_TEXT(DORVANEU_TEST_PADDING_SECTION);
