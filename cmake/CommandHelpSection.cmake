# cmake -DPROGRAM=path/to/quentiva -DOUTPUT=file.h2m -P CommandHelpSection.cmake
# Writes a help2man include with a COMMANDS section: each command that
# `quentiva --help` lists, with its own `quentiva COMMAND --help`, as printed.
execute_process(COMMAND ${PROGRAM} --help OUTPUT_VARIABLE toolHelp RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${PROGRAM} --help failed")
endif()
string(REGEX MATCH "\nCommands:\n(([ ]+[^\n]*\n)+)" commandBlock "${toolHelp}")
string(REGEX MATCHALL "\n  ([a-z][a-z0-9-]*)" commandLines "\n${CMAKE_MATCH_1}")
set(section "[COMMANDS]\n")
foreach(line IN LISTS commandLines)
  string(STRIP "${line}" command)
  execute_process(COMMAND ${PROGRAM} ${command} --help OUTPUT_VARIABLE help RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "${PROGRAM} ${command} --help failed")
  endif()
  # Shown as printed: roff's escape character and control lines made literal.
  string(REPLACE "\\" "\\e" help "${help}")
  string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" help "${help}")
  string(APPEND section ".SS ${command}\n.nf\n${help}.fi\n")
endforeach()
file(WRITE ${OUTPUT} "${section}")
