# Run by cpack before it packs the staged files: Debian keeps manual pages compressed with
# gzip -9n (no name, no time stamp), so the package is the same for the same sources.
file(GLOB_RECURSE pages LIST_DIRECTORIES false "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/share/man/man*/*")
list(FILTER pages EXCLUDE REGEX "\\.gz$")
foreach(page IN LISTS pages)
    execute_process(COMMAND gzip -9nf "${page}" RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "could not compress ${page}")
    endif()
endforeach()
