# RNNoise with its built-in model, from the pinned npm package, translated to C.
set(RNNOISE_WASM "${CMAKE_SOURCE_DIR}/node_modules/@jitsi/rnnoise-wasm/dist/rnnoise.wasm")
set(RNNOISE_WASM_SHA256 "677147b9248aedc0a00de79dc090d1ecead37c08c8bb773a790da16109d2c487")
if(NOT EXISTS "${RNNOISE_WASM}")
    message(FATAL_ERROR "${RNNOISE_WASM} is missing: run scripts/setup.sh")
endif()
find_program(WASM2C_PROGRAM wasm2c REQUIRED)

set(RNNOISE_GENERATED_DIR "${CMAKE_BINARY_DIR}/generated/rnnoise")
set(RNNOISE_GENERATED_C "${RNNOISE_GENERATED_DIR}/rnnoise_wasm.c")
file(MAKE_DIRECTORY "${RNNOISE_GENERATED_DIR}")
add_custom_command(
    OUTPUT "${RNNOISE_GENERATED_C}" "${RNNOISE_GENERATED_DIR}/rnnoise_wasm.h"
    COMMAND "${CMAKE_COMMAND}" -DWASM=${RNNOISE_WASM} -DEXPECTED_SHA256=${RNNOISE_WASM_SHA256}
            -DWASM2C=${WASM2C_PROGRAM} -DOUT_C=${RNNOISE_GENERATED_C} -DMODULE_NAME=rnnoise
            -P "${CMAKE_SOURCE_DIR}/cmake/Wasm2c.cmake"
    DEPENDS "${RNNOISE_WASM}" "${CMAKE_SOURCE_DIR}/cmake/Wasm2c.cmake"
    COMMENT "Checking and translating rnnoise.wasm"
    VERBATIM)
add_custom_target(rnnoise_translation DEPENDS "${RNNOISE_GENERATED_C}")

if(WIN32)
    # The translation's runtime header comes with wasm2c on the build machine,
    # where it is a system header for everyone; here it is copied beside the build.
    get_filename_component(WABT_PREFIX "${WASM2C_PROGRAM}" DIRECTORY)
    get_filename_component(WABT_PREFIX "${WABT_PREFIX}" DIRECTORY)
    find_file(WASM_RT_HEADER wasm-rt.h HINTS "${WABT_PREFIX}/include" NO_CMAKE_FIND_ROOT_PATH REQUIRED)
    configure_file("${WASM_RT_HEADER}" "${RNNOISE_GENERATED_DIR}/runtime/wasm-rt.h" COPYONLY)
    include_directories(SYSTEM "${RNNOISE_GENERATED_DIR}/runtime")
    # The generated code asks for alloca.h, which mingw spells malloc.h.
    set(RNNOISE_COMPAT_DIR "${RNNOISE_GENERATED_DIR}/compat")
    file(CONFIGURE OUTPUT "${RNNOISE_COMPAT_DIR}/alloca.h" CONTENT "#include <malloc.h>\n")
endif()

# Explicit bounds checks and no global call-depth counter: no signal handlers,
# no process-wide state, so instances run on several threads at once.
set(RNNOISE_DEFINITIONS WASM_RT_MEMCHECK_SIGNAL_HANDLER=0 WASM_RT_USE_STACK_DEPTH_COUNT=0)

# Builds the translated module and its runtime as a static library.
function(vmp_add_rnnoise_library name)
    add_library(${name} STATIC "${RNNOISE_GENERATED_C}" "${CMAKE_SOURCE_DIR}/src/chain/wasm/RnnoiseModule.c")
    target_include_directories(${name} PUBLIC "${CMAKE_SOURCE_DIR}/src/chain/wasm" PRIVATE "${RNNOISE_GENERATED_DIR}")
    if(WIN32)
        target_include_directories(${name} SYSTEM PRIVATE "${RNNOISE_COMPAT_DIR}")
    endif()
    target_compile_definitions(${name} PRIVATE ${RNNOISE_DEFINITIONS})
    add_dependencies(${name} rnnoise_translation)
    # Generated code: its warnings are not ours to fix.
    set_source_files_properties("${RNNOISE_GENERATED_C}" PROPERTIES COMPILE_OPTIONS "-w;-O2")
    set_source_files_properties("${CMAKE_SOURCE_DIR}/src/chain/wasm/RnnoiseModule.c"
        PROPERTIES COMPILE_OPTIONS "-Wall;-Wextra;-Wpedantic;-Werror")
    find_package(Threads REQUIRED)
    target_link_libraries(${name} PRIVATE Threads::Threads)
endfunction()
