# Installation: `cmake --install build --prefix P`, and a Debian package through CPack.
#   P/bin/voltwise                     the launcher (a working folder per user)
#   P/lib/voltwise/                    the programs (one executable, ZEMOMENU, under four names)
#                                      and the headless runner
#   P/share/voltwise/                  the data files and the first hand-off file
#   P/share/applications, icons, man   desktop entry, icon, manual page
include(GNUInstallDirs)

set(VOLTWISE_PROGRAM_DIR_REL "${CMAKE_INSTALL_LIBDIR}/voltwise")
set(VOLTWISE_DATA_DIR_REL "${CMAKE_INSTALL_DATADIR}/voltwise")

# The launcher finds the programs and data relative to itself, so the installation can move.
set(VOLTWISE_DATA_DIR "$(dirname \"$(readlink -f \"$0\")\")/../${VOLTWISE_DATA_DIR_REL}")
set(VOLTWISE_PROGRAM_DIR "$(dirname \"$(readlink -f \"$0\")\")/../${VOLTWISE_PROGRAM_DIR_REL}")
configure_file("${CMAKE_SOURCE_DIR}/packaging/voltwise.in" "${CMAKE_BINARY_DIR}/packaging/voltwise" @ONLY)

install(PROGRAMS "${CMAKE_BINARY_DIR}/packaging/voltwise" DESTINATION "${CMAKE_INSTALL_BINDIR}")
# Installed as targets, so that `cmake --install --strip` and the package strip them; the other
# three names are the build's links to ZEMOMENU, installed as links.
foreach(program ZEMOMENU voltwise-headless)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION "${VOLTWISE_PROGRAM_DIR_REL}")
  endif()
endforeach()
if(TARGET ZEMOMENU)
  foreach(program ZEMOJ001 ZEMOE001 ZEMOF001)
    install(PROGRAMS "${VOLTWISE_SUITE_DIR}/${program}" DESTINATION "${VOLTWISE_PROGRAM_DIR_REL}")
  endforeach()
endif()
foreach(data ZEMOBIN ZEMORES1 ZEMORES2)
  install(FILES "${VOLTWISE_SUITE_DIR}/${data}" DESTINATION "${VOLTWISE_DATA_DIR_REL}" OPTIONAL)
endforeach()
install(FILES "${CMAKE_SOURCE_DIR}/packaging/ZEMOPATH.TXT" DESTINATION "${VOLTWISE_DATA_DIR_REL}")
install(FILES "${CMAKE_SOURCE_DIR}/packaging/voltwise.desktop" DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
install(FILES "${CMAKE_SOURCE_DIR}/packaging/voltwise.svg"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps")
install(FILES "${CMAKE_SOURCE_DIR}/packaging/voltwise.6" DESTINATION "${CMAKE_INSTALL_MANDIR}/man6")
# The licence, where Debian keeps each package's.
install(FILES "${CMAKE_SOURCE_DIR}/packaging/copyright" DESTINATION "${CMAKE_INSTALL_DOCDIR}")

set(CPACK_PACKAGE_NAME "voltwise")
set(CPACK_PACKAGE_VENDOR "Voltwise team")
set(CPACK_PACKAGE_CONTACT "Voltwise team <voltwise@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Interactive electronics-teaching suite")
set(CPACK_PACKAGE_DESCRIPTION
    "Power supplies, computer interfacing through the parallel port and diodes, as keyboard-driven pages with live waveforms, circuit diagrams and calculators.")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "education")
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libsdl2-2.0-0, libpng16-16, libgif7, libsndfile1, libstdc++6, libc6")
set(CPACK_STRIP_FILES ON)
set(CPACK_RESOURCE_FILE_LICENSE "${CMAKE_SOURCE_DIR}/LICENSE")
include(CPack)
