# The Debian package: `cpack -G DEB` in the build folder writes
# morvane_VERSION_ARCH.deb, which holds the installed tree of cmake/Install.cmake
# under /usr, stripped, with its libraries' packages as dependencies. The
# package's own parts (the compressed manual pages and changelog.Debian.gz)
# are added to the staged tree by cmake/PackageTree.cmake, so that a plain
# `cmake --install` stays as it is.
set(MORVANE_PACKAGE_MAINTAINER "${MORVANE_AUTHOR_NAME} <morvane@${MORVANE_WEB_ADDRESS}>"
    CACHE STRING "The Debian package's maintainer, \"Name <address>\"")
configure_file("${CMAKE_SOURCE_DIR}/resources/package/changelog.in"
               "${CMAKE_BINARY_DIR}/generated/changelog.Debian" @ONLY)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME morvane)
set(CPACK_PACKAGE_VENDOR "${MORVANE_AUTHOR_NAME}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "look up file-name extensions and their MIME types")
set(CPACK_PACKAGE_DESCRIPTION [=[
Morvane is a desktop program that looks up file-name extensions in a
catalogue. For each extension it shows a description, the MIME type, whether
the data is text or binary, and an application that opens such files, with
its developer and web site.

Search the extensions, descriptions, MIME types, applications or developers,
with wildcards, or pick one of eleven quick filters: seven MIME families,
records without a MIME type, duplicated extensions, text data or binary data.
What the list shows can be exported as CSV, TAB, SQL, XML or HTML.

The command-line tool morvane-catalogue queries, checks and exports
catalogues and builds new ones from SQL scripts.]=])
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
    GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${MORVANE_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://${MORVANE_WEB_ADDRESS}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The fonts the kit asks fontconfig for, and the shared MIME database the
# look-up reads its types from; the libraries come from SHLIBDEPS.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation2, fonts-dejavu-core, shared-mime-info")
# The desktop's opener, through which a record's web site is opened.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
set(CPACK_PRE_BUILD_SCRIPTS "${CMAKE_SOURCE_DIR}/cmake/PackageTree.cmake")
set(CPACK_MORVANE_CHANGELOG "${CMAKE_BINARY_DIR}/generated/changelog.Debian")
set(CPACK_MORVANE_DOCDIR "${MORVANE_INSTALL_DOCDIR}")
set(CPACK_MORVANE_MANDIR "${CMAKE_INSTALL_MANDIR}")
include(CPack)
