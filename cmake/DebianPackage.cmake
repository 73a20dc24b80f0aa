# The Debian package: `cpack -G DEB` in the build folder (scripts/package.sh) turns the install
# rules into vimbra-uploader_<version>_<arch>.deb, installed under /usr. Only the install rules
# feed it, so the host emulator, the test programs and the benchmarks stay out.
set(VIMBRA_DEB_MAINTAINER "Vimbra Uploader developers <vimbra-uploader@makerworks.example>")
set(VIMBRA_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/vimbra-uploader)

# Every installed copy carries its copyright file and a changelog; the package's version is the
# project's, so the changelog names it (dated by SOURCE_DATE_EPOCH where that is set).
string(TIMESTAMP changelog_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/packaging/changelog CONTENT
"vimbra-uploader (${PROJECT_VERSION}) unstable; urgency=medium

  * Vimbra Uploader ${PROJECT_VERSION}.

 -- ${VIMBRA_DEB_MAINTAINER}  ${changelog_date}
")
find_program(GZIP_PROGRAM gzip REQUIRED)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/packaging/changelog.gz
    COMMAND ${GZIP_PROGRAM} -9nf ${CMAKE_BINARY_DIR}/packaging/changelog -c
        > ${CMAKE_BINARY_DIR}/packaging/changelog.gz
    DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog
    COMMENT "Compressing the changelog")
add_custom_target(vimbra_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright ${CMAKE_BINARY_DIR}/packaging/changelog.gz
    DESTINATION ${VIMBRA_DOC_DIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vimbra-uploader)
set(CPACK_PACKAGE_VENDOR "Vimbra Uploader developers")
set(CPACK_PACKAGE_CONTACT "${VIMBRA_DEB_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "put pictures and screen captures on an image host")
set(CPACK_PACKAGE_DESCRIPTION
"Vimbra Uploader puts pictures on an image host (the Vimbra host or the Korvel
host) and hands you the picture's web address. It captures the screen (an
area, a picked window, the active window, or the clipboard), shrinks and
re-encodes pictures before upload, and keeps a log of what you uploaded.

The command-line tools vimbra-upload and vimbra-send upload pictures from the
shell and hand them to the running program.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://www.makerworks.example/vimbra-uploader/")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/packaging/compress-manpages.cmake)

# Depends: what dpkg-shlibdeps finds in the programs, and what they load at run time where it
# cannot look: libcurl (opened on the first request, src/net/CurlLibrary.cpp) and libsecret
# (opened by QtKeychain to reach the secret service), whose packages and versions come from the
# dpkg database like those of linked libraries, and Qt's Wayland platform
# plugin. Qt's xcb platform plugin and its GIF and JPEG readers come with libqt6gui6, which the
# programs link.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(VIMBRA_RUNTIME_DEPENDS qt6-wayland)
find_program(DPKG_QUERY dpkg-query)
if(DPKG_QUERY)
    foreach(soname libcurl.so.4 libsecret-1.so.0)
        find_library(lib_${soname} NAMES ${soname} NO_CACHE REQUIRED)
        file(REAL_PATH ${lib_${soname}} lib_file)
        execute_process(COMMAND ${DPKG_QUERY} --search ${lib_file}
            OUTPUT_VARIABLE owner OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
        string(REGEX REPLACE ":.*" "" owner "${owner}")
        if(NOT failed)
            execute_process(COMMAND ${DPKG_QUERY} --control-show ${owner} shlibs
                OUTPUT_VARIABLE shlibs OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
        endif()
        # A shlibs line reads "<library> <soname version> <dependency>".
        string(REGEX MATCH "^[^ ]+ [^ ]+ ([^\n]+)" line "${shlibs}")
        if(failed OR NOT line)
            message(WARNING "No package in the dpkg database declares ${lib_file}: the Debian "
                "package will not depend on it")
        else()
            list(PREPEND VIMBRA_RUNTIME_DEPENDS "${CMAKE_MATCH_1}")
        endif()
    endforeach()
endif()
list(JOIN VIMBRA_RUNTIME_DEPENDS ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
# Used where present: the desktop portal (captures and shortcuts on Wayland), the Wayland
# clipboard tools, and xdg-open, through which Qt starts the user's browser ("Launch in
# browser", the log's "Open" items).
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-desktop-portal, wl-clipboard, xdg-utils")
include(CPack)
