# The project's own code builds warning-free; third-party code is not held to it.
function(vmp_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion -Werror)
    # clang warns about more than GCC; the fuzz build is not where that is held.
    if(VMP_FUZZ)
        target_compile_options(${target} PRIVATE -Wno-error)
    endif()
endfunction()
