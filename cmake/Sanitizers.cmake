# AddressSanitizer + UndefinedBehaviorSanitizer for the sanitizer test pass.
function(quentiva_set_sanitizers target)
  if(QUENTIVA_SANITIZE)
    target_compile_options(${target} PUBLIC -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    target_link_options(${target} PUBLIC -fsanitize=address,undefined)
  endif()
endfunction()
