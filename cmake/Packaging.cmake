# The installable packages: a Debian package of the Linux build
# (build/packages/velmora-pro_VERSION_ARCH.deb) and the setup program of the
# Windows build (build-windows/packages/VelmoraPro-Setup-VERSION.exe). Both
# are part of the full build and are remade only when a program changed.
set(VMP_PACKAGES_DIR "${CMAKE_BINARY_DIR}/packages")
set(VMP_PROGRAM_TARGETS velmora velmora_cli velmora_updater)

if(WIN32)
    find_program(VMP_MAKENSIS makensis REQUIRED)
    # Stripped copies: the debug information would make the setup ten times larger.
    set(VMP_INSTALLER_STAGE "${CMAKE_BINARY_DIR}/packaging/stage")
    configure_file("${CMAKE_SOURCE_DIR}/packaging/windows/make-installer.sh.in"
        "${CMAKE_BINARY_DIR}/packaging/make-installer.sh" @ONLY
        FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    set(VMP_SETUP_FILE "${VMP_PACKAGES_DIR}/VelmoraPro-Setup-${PROJECT_VERSION}.exe")
    set(strip_commands)
    foreach(target IN LISTS VMP_PROGRAM_TARGETS)
        list(APPEND strip_commands COMMAND "${CMAKE_STRIP}" -o
            "${VMP_INSTALLER_STAGE}/$<TARGET_FILE_NAME:${target}>" "$<TARGET_FILE:${target}>")
    endforeach()
    add_custom_command(OUTPUT "${VMP_SETUP_FILE}"
        COMMAND "${CMAKE_COMMAND}" -E make_directory "${VMP_INSTALLER_STAGE}" "${VMP_PACKAGES_DIR}"
        ${strip_commands}
        COMMAND "${CMAKE_BINARY_DIR}/packaging/make-installer.sh" "${PROJECT_VERSION}" "${VMP_SETUP_FILE}"
        DEPENDS ${VMP_PROGRAM_TARGETS} "${VMP_ICON_FILE}" "${CMAKE_SOURCE_DIR}/packaging/windows/VelmoraPro.nsi"
            "${CMAKE_BINARY_DIR}/packaging/make-installer.sh"
        COMMENT "Building the setup program" VERBATIM)
    add_custom_target(windows_installer ALL DEPENDS "${VMP_SETUP_FILE}")
    add_dependencies(windows_installer vmp_icon)
    return()
endif()

# Everything in one folder of its own, /opt/velmora-pro: the updater backs up
# and restores the folder of the program, which must hold nothing else.
set(VMP_PROGRAM_DIR "opt/velmora-pro")
install(TARGETS ${VMP_PROGRAM_TARGETS} RUNTIME DESTINATION "${VMP_PROGRAM_DIR}")
# The commands on PATH, as relative links into that folder.
foreach(command velmora velmora-cli)
    file(MAKE_DIRECTORY "${CMAKE_BINARY_DIR}/packaging/bin")
    file(CREATE_LINK "../../${VMP_PROGRAM_DIR}/${command}" "${CMAKE_BINARY_DIR}/packaging/bin/${command}" SYMBOLIC)
    install(FILES "${CMAKE_BINARY_DIR}/packaging/bin/${command}" DESTINATION usr/bin)
endforeach()
install(FILES "${CMAKE_SOURCE_DIR}/packaging/linux/velmora-pro.desktop" DESTINATION usr/share/applications)

# The desktop wants the logo as a PNG: the icon file's 256-pixel image.
find_program(VMP_IMAGE_CONVERT convert REQUIRED)
set(VMP_ICON_PNG "${CMAKE_BINARY_DIR}/packaging/velmora-pro.png")
add_custom_command(OUTPUT "${VMP_ICON_PNG}"
    COMMAND "${VMP_IMAGE_CONVERT}" "${VMP_ICON_FILE}[5]" "PNG32:${VMP_ICON_PNG}"
    DEPENDS "${VMP_ICON_FILE}" COMMENT "Drawing the desktop icon" VERBATIM)
install(FILES "${VMP_ICON_PNG}" DESTINATION usr/share/icons/hicolor/256x256/apps)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velmora-pro)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "Velmora")
set(CPACK_PACKAGE_CONTACT "Velmora Pro <support@velmora-pro.de>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "virtual recording studio for one microphone")
set(CPACK_PACKAGE_DESCRIPTION "Captures the microphone, runs the voice through a real-time chain (noise\n\
suppression, gate, leveler, equaliser, de-esser, compressor, limiter) and\n\
plays it into a virtual cable that chat, streaming and recording programs\n\
pick as their microphone.")
set(CPACK_PACKAGE_DIRECTORY "${VMP_PACKAGES_DIR}")
set(CPACK_PACKAGING_INSTALL_PREFIX "/")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The virtual cable is a sink on the desktop's sound server; the rest is for
# opening folders and pages, installing updates and keeping the sign-in.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "pulseaudio | pipewire-pulse")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, pkexec, gnome-keyring | libkf5wallet-bin")
include(CPack)

execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE VMP_DEB_ARCHITECTURE OUTPUT_STRIP_TRAILING_WHITESPACE)
set(VMP_DEB_FILE "${VMP_PACKAGES_DIR}/velmora-pro_${PROJECT_VERSION}_${VMP_DEB_ARCHITECTURE}.deb" CACHE INTERNAL "The Debian package")
add_custom_command(OUTPUT "${VMP_DEB_FILE}"
    COMMAND "${CMAKE_CPACK_COMMAND}" -G DEB --config "${CMAKE_BINARY_DIR}/CPackConfig.cmake"
    DEPENDS ${VMP_PROGRAM_TARGETS} "${VMP_ICON_PNG}" "${CMAKE_SOURCE_DIR}/packaging/linux/velmora-pro.desktop"
        "${CMAKE_BINARY_DIR}/CPackConfig.cmake"
    WORKING_DIRECTORY "${CMAKE_BINARY_DIR}" COMMENT "Building the Debian package" VERBATIM)
add_custom_target(deb_package ALL DEPENDS "${VMP_DEB_FILE}")
add_dependencies(deb_package vmp_icon)
