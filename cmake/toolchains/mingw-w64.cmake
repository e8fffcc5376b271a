# Cross build for 64-bit Windows with mingw-w64 on a Debian machine. Test
# programs run under Wine (scripts/wine-run.sh) in a prefix inside the build tree.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(VMP_MINGW_TRIPLE x86_64-w64-mingw32)

# The posix thread model: with the win32 one, std::mutex and std::thread are missing.
set(CMAKE_C_COMPILER ${VMP_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VMP_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${VMP_MINGW_TRIPLE}-windres)

# Headers and libraries only from the mingw tree (and prefixes the project
# appends); tools such as wasm2c and juceaide run on the build machine.
list(APPEND CMAKE_FIND_ROOT_PATH /usr/${VMP_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Large translation units (the framework's modules, the translated network)
# exceed COFF's section limit without big objects.
set(CMAKE_C_FLAGS_INIT "-Wa,-mbig-obj")
set(CMAKE_CXX_FLAGS_INIT "-Wa,-mbig-obj")
# Self-contained executables: no libstdc++, libgcc or winpthread DLLs beside them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# The framework's build helper (juceaide) comes from the build machine's package.
set(JUCE_DIR /usr/lib/x86_64-linux-gnu/cmake/JUCE-7.0.5 CACHE PATH "JUCE package configuration (build machine)")

get_filename_component(VMP_SOURCE_ROOT "${CMAKE_CURRENT_LIST_DIR}/../.." ABSOLUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR "${VMP_SOURCE_ROOT}/scripts/wine-run.sh;${CMAKE_BINARY_DIR}/wine-prefix")
