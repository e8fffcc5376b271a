# JUCE from Debian's juce-modules-source. Debian strips JUCE's bundled codecs,
# so the system FLAC, Ogg Vorbis and zlib are linked here (on Windows the
# cross build's own static ones).
find_package(JUCE CONFIG REQUIRED)
if(WIN32)
    set(VMP_CODECS vmp::flac vmp::vorbisfile vmp::vorbisenc ZLIB::ZLIB)
    set(VMP_AUDIO_BACKENDS)
    set(VMP_HTTP_BACKEND JUCE_USE_CURL=0)
else()
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(VMP_CODECS REQUIRED IMPORTED_TARGET flac vorbis vorbisenc vorbisfile ogg zlib)
    set(VMP_CODECS PkgConfig::VMP_CODECS)
    set(VMP_AUDIO_BACKENDS JUCE_ALSA=1 JUCE_JACK=1)
    # The framework's plain-socket client speaks no HTTPS; its libcurl back end does.
    pkg_check_modules(VMP_CURL REQUIRED IMPORTED_TARGET libcurl)
    set(VMP_HTTP_BACKEND JUCE_USE_CURL=1)
    set(VMP_HTTP_LIBRARIES PkgConfig::VMP_CURL)
endif()

add_compile_definitions(JUCE_DISPLAY_SPLASH_SCREEN=0 JUCE_USE_DARK_SPLASH_SCREEN=0 JUCE_STRICT_REFCOUNTEDPOINTER=1)

# The framework modules without any window code, for the command-line tool
# and the headless core (files, JSON, audio files, messages, settings).
# The module sources are compiled once per library; users get the headers and flags.
function(vmp_add_juce_headless_library name)
    add_library(${name} STATIC)
    target_link_libraries(${name}
        PRIVATE juce::juce_core juce::juce_events juce::juce_data_structures juce::juce_audio_basics
                juce::juce_audio_formats juce::juce_audio_devices
        PUBLIC ${VMP_CODECS} ${VMP_HTTP_LIBRARIES} juce::juce_recommended_config_flags)
    target_compile_definitions(${name} PUBLIC ${VMP_HTTP_BACKEND} JUCE_WEB_BROWSER=0
        JUCE_USE_FLAC=1 JUCE_USE_OGGVORBIS=1 JUCE_USE_MP3AUDIOFORMAT=0 JUCE_STANDALONE_APPLICATION=1
        ${VMP_AUDIO_BACKENDS} JUCE_MODAL_LOOPS_PERMITTED=1)
    target_include_directories(${name} SYSTEM INTERFACE $<TARGET_PROPERTY:${name},INCLUDE_DIRECTORIES>)
    target_compile_definitions(${name} INTERFACE $<TARGET_PROPERTY:${name},COMPILE_DEFINITIONS>)
endfunction()

vmp_add_juce_headless_library(vmp_juce_headless)
if(VMP_THREAD_SANITIZER_TESTS)
    # Everything that links it is compiled with ThreadSanitizer too.
    vmp_add_juce_headless_library(vmp_juce_headless_tsan)
    target_compile_options(vmp_juce_headless_tsan PUBLIC -fsanitize=thread)
    target_link_options(vmp_juce_headless_tsan PUBLIC -fsanitize=thread)
endif()

# The window modules (graphics, components, tray icon) on top of the headless
# ones, compiled only here so that no module is compiled twice into the program.
set(VMP_JUCE_MODULES_DIR "/usr/share/juce/modules")
add_library(vmp_juce_gui STATIC
    "${VMP_JUCE_MODULES_DIR}/juce_graphics/juce_graphics.cpp"
    "${VMP_JUCE_MODULES_DIR}/juce_gui_basics/juce_gui_basics.cpp"
    "${VMP_JUCE_MODULES_DIR}/juce_gui_extra/juce_gui_extra.cpp")
target_include_directories(vmp_juce_gui SYSTEM PUBLIC "${VMP_JUCE_MODULES_DIR}")
target_compile_definitions(vmp_juce_gui PUBLIC JUCE_MODULE_AVAILABLE_juce_graphics=1
    JUCE_MODULE_AVAILABLE_juce_gui_basics=1 JUCE_MODULE_AVAILABLE_juce_gui_extra=1)
target_link_libraries(vmp_juce_gui PUBLIC vmp_juce_headless)
if(WIN32)
    target_link_libraries(vmp_juce_gui PUBLIC vmp::png vmp::jpeg gdi32 user32 comdlg32 imm32 shlwapi version
        winmm dwmapi dxgi ole32 oleaut32 uuid shell32 ws2_32 wininet comctl32)
else()
    pkg_check_modules(VMP_GUI_DEPS REQUIRED IMPORTED_TARGET freetype2 fontconfig libpng libjpeg)
    find_package(X11 REQUIRED)
    target_link_libraries(vmp_juce_gui PUBLIC PkgConfig::VMP_GUI_DEPS)
    target_include_directories(vmp_juce_gui SYSTEM PRIVATE ${X11_INCLUDE_DIR})
endif()
