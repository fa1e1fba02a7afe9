# cmake -DINPUT=file -DOUTPUT=file.cpp -DNAMESPACE=ns -DNAME=var -P embed_bytes.cmake
# Writes a C++ file defining `const std::vector<std::uint8_t>& NAMESPACE::NAME()`
# with the bytes of INPUT.
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" length)
if(length EQUAL 0)
  message(FATAL_ERROR "${INPUT} is empty")
endif()
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){16})" "\\1\n" bytes "${bytes}")
file(WRITE "${OUTPUT}.tmp" "// Made by cmake/embed_bytes.cmake from ${INPUT}.
#include <cstdint>
#include <vector>

namespace ${NAMESPACE} {
const std::vector<std::uint8_t>& ${NAME}() {
  static const std::vector<std::uint8_t> bytes = {
${bytes}
  };
  return bytes;
}
}  // namespace ${NAMESPACE}
")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
