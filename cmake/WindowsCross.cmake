# Windows builds from Linux: the third-party libraries come from the prefix
# scripts/build-windows-deps.sh fills, as static libraries.
set(VMP_THIRD_PARTY_PREFIX "${CMAKE_BINARY_DIR}/third-party" CACHE PATH "Prefix of the Windows third-party libraries")
if(NOT EXISTS "${VMP_THIRD_PARTY_PREFIX}/stamps")
    message(FATAL_ERROR "${VMP_THIRD_PARTY_PREFIX} is empty: run scripts/build-windows-deps.sh")
endif()
list(APPEND CMAKE_FIND_ROOT_PATH "${VMP_THIRD_PARTY_PREFIX}")
set(GTest_DIR "${VMP_THIRD_PARTY_PREFIX}/lib/cmake/GTest" CACHE PATH "GoogleTest built for Windows")

# M_PI and friends: mingw hides them in strict C++ unless asked (glibc always has them).
add_compile_definitions(_USE_MATH_DEFINES)

# Imports one static library of the prefix as vmp::<name>.
function(vmp_import_static name library header)
    find_library(VMP_${name}_LIBRARY NAMES ${library} PATHS "${VMP_THIRD_PARTY_PREFIX}/lib"
        NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
    find_path(VMP_${name}_INCLUDE_DIR ${header} PATHS "${VMP_THIRD_PARTY_PREFIX}/include"
        NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
    add_library(vmp::${name} STATIC IMPORTED GLOBAL)
    set_target_properties(vmp::${name} PROPERTIES IMPORTED_LOCATION "${VMP_${name}_LIBRARY}"
        INTERFACE_INCLUDE_DIRECTORIES "${VMP_${name}_INCLUDE_DIR}")
endfunction()

vmp_import_static(fftw3f libfftw3f.a fftw3.h)
vmp_import_static(ogg libogg.a ogg/ogg.h)
vmp_import_static(vorbis libvorbis.a vorbis/codec.h)
vmp_import_static(vorbisenc libvorbisenc.a vorbis/vorbisenc.h)
vmp_import_static(vorbisfile libvorbisfile.a vorbis/vorbisfile.h)
vmp_import_static(flac libFLAC.a FLAC/stream_decoder.h)
vmp_import_static(png libpng16.a png.h)
vmp_import_static(jpeg libjpeg.a jpeglib.h)
vmp_import_static(sodium libsodium.a sodium.h)
find_package(ZLIB REQUIRED)

set_property(TARGET vmp::vorbis APPEND PROPERTY INTERFACE_LINK_LIBRARIES vmp::ogg)
set_property(TARGET vmp::vorbisenc APPEND PROPERTY INTERFACE_LINK_LIBRARIES vmp::vorbis)
set_property(TARGET vmp::vorbisfile APPEND PROPERTY INTERFACE_LINK_LIBRARIES vmp::vorbis)
set_property(TARGET vmp::png APPEND PROPERTY INTERFACE_LINK_LIBRARIES ZLIB::ZLIB)
# A static libFLAC: without this its headers declare every function dllimport.
set_property(TARGET vmp::flac APPEND PROPERTY INTERFACE_COMPILE_DEFINITIONS FLAC__NO_DLL)
set_property(TARGET vmp::flac APPEND PROPERTY INTERFACE_LINK_LIBRARIES vmp::ogg)
# The same for libsodium.
set_property(TARGET vmp::sodium APPEND PROPERTY INTERFACE_COMPILE_DEFINITIONS SODIUM_STATIC)
