# Install layout and Debian package of the kiosk (scripts/package drives it).
#
# Component "program": what belongs to one build and travels in an upgrade package too
# (executable, style, documents). Component "site": what the site owns and an upgrade never
# overwrites (configuration, logo, the systemd unit). The .deb holds both.

set(PLATEWISE_APP_DIR "opt/platewise")
set(PLATEWISE_VERSION_TEXT "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}")
if(PROJECT_VERSION_MINOR LESS 10)
    set(PLATEWISE_VERSION_TEXT "${PROJECT_VERSION_MAJOR}.0${PROJECT_VERSION_MINOR}")
endif()

install(TARGETS PlateWise RUNTIME DESTINATION ${PLATEWISE_APP_DIR} COMPONENT program)
# The built-in style as an editable file; the kiosk prefers it over the compiled-in copy.
install(FILES resources/style/default.qss DESTINATION ${PLATEWISE_APP_DIR}
    RENAME PlateWise.style COMPONENT program)
install(FILES demo/help.html demo/allergens.html DESTINATION ${PLATEWISE_APP_DIR}
    COMPONENT program)

install(FILES packaging/PlateWise.ini demo/logo.png DESTINATION ${PLATEWISE_APP_DIR}
    COMPONENT site)
install(FILES packaging/platewise-kiosk.service DESTINATION lib/systemd/system COMPONENT site)
install(FILES docs/deploy.md DESTINATION usr/share/doc/platewise COMPONENT site)

set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "platewise")
set(CPACK_PACKAGE_VERSION "${PLATEWISE_VERSION_TEXT}")
set(CPACK_PACKAGE_VENDOR "PlateWise")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "PlateWise Terminal, self-service canteen kiosk")
set(CPACK_PACKAGE_DESCRIPTION "Full-screen touch kiosk at which canteen customers order meals \
with their card.\nRuns at boot under the cage Wayland compositor as user platewise from \
/opt/platewise.")
set(CPACK_PACKAGING_INSTALL_PREFIX "/")
set(CPACK_STRIP_FILES TRUE)
set(CPACK_DEB_COMPONENT_INSTALL OFF)

set(CPACK_DEBIAN_FILE_NAME "DEB-DEFAULT")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "PlateWise kiosk team <kiosk@platewise.invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION "misc")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
# Every library the executable links (the packaging test checks this against the binary), the
# wayland platform plugin, compositor and seat daemon, fonts (without them every letter is a box), adduser
# for postinst and kbd for chvt in the unit.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libc6, libstdc++6, libgcc-s1, libqt6core6 (>= 6.4), libqt6gui6 (>= 6.4),\
 libqt6widgets6 (>= 6.4), libqt6network6 (>= 6.4), libqt6serialport6 (>= 6.4),\
 libqt6svg6 (>= 6.4), libquazip1-qt6-1, libssl3, qt6-wayland, cage, fonts-dejavu-core,\
 adduser, kbd, seatd, systemd")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    "${PROJECT_SOURCE_DIR}/packaging/postinst;${PROJECT_SOURCE_DIR}/packaging/prerm;\
${PROJECT_SOURCE_DIR}/packaging/postrm;${PROJECT_SOURCE_DIR}/packaging/conffiles")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)

include(CPack)
