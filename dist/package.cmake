# `make deb`: CPack's DEB generator over the install rules above, with the
# dependencies found by dpkg-shlibdeps from the programs' shared libraries.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME marshdash)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Marshdash developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "arcade game of a frog hopping home, mirrored to an LED sign")
set(CPACK_PACKAGE_DESCRIPTION "Marshdash is a single-player arcade game on a playfield of 5 by 20
character cells. A frog hops up through four scrolling lanes into the
free homes of the top row before its time runs out. Every step can also
be shown on an LED text sign on the local network. marshdash-sign stands
in for one in a terminal, and marshdash-scene checks level files.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Marshdash developers <developers@marshdash.invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The X11 platform plugin comes with the Qt GUI library; the Wayland one does not.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://marshdash.invalid/")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
