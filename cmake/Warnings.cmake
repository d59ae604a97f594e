# Strict warnings for every target of ours; errors when QUENTIVA_WERROR is on (CI).
function(quentiva_set_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
  if(QUENTIVA_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
