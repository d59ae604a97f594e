# Turns a file into a C++ header holding its bytes, so a program carries the file
# inside itself. Run with: cmake -DINPUT=file -DOUTPUT=header -DNAME=Identifier -P EmbedFile.cmake
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" hexLength)
math(EXPR byteCount "${hexLength} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
get_filename_component(sourceName "${INPUT}" NAME)
file(WRITE "${OUTPUT}.tmp"
"#pragma once
// Generated at build time from ${sourceName}; do not edit.
#include <cstddef>
#include <string_view>

namespace quentiva::embedded {
inline constexpr char ${NAME}Bytes[] = {
    ${bytes}'\\0'};
inline constexpr std::string_view ${NAME}(${NAME}Bytes, ${byteCount});
}  // namespace quentiva::embedded
")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
