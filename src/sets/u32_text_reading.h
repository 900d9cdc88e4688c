// How a set's decimal text is read back as an unsigned 32-bit number: one
// rule, the same on every platform (it does not depend on the C library's
// scanning or on a locale):
//  1. white space is skipped (space, \t, \n, \v, \f, \r);
//  2. the decimal digits that follow give the value; anything after them is
//     ignored; a value above 4294967295 gives 4294967295;
//  3. when no digit follows the white space, the number is 0: a sign ("+" or
//     "-") is not a digit, so "+7" and "-7" give 0, as do "" and "abc".
#pragma once

#include <cstdint>
#include <string_view>

namespace nDORVANE100 {

uint32_t readU32Text(std::string_view text);

}  // namespace nDORVANE100
