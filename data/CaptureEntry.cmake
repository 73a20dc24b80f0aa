# Writes the hidden desktop entry that grants the program at PROGRAM (an absolute path) KWin's
# screenshots on KDE Plasma, to FILE. KDE matches the entry's Exec to the running program's own
# path, so Exec holds that path alone, quoted as desktop entries quote arguments where it holds
# characters they reserve (a prefix with a blank, say).
function(vimbra_write_capture_entry PROGRAM FILE)
    set(exec "${PROGRAM}")
    if(exec MATCHES "[ \t\n\"'\\\\><~|&;$*?#()`]")
        string(REGEX REPLACE "([\"`$\\\\])" "\\\\\\1" exec "${exec}")
        set(exec "\"${exec}\"")
    endif()
    set(VIMBRA_PROGRAM "${exec}")
    configure_file("${CMAKE_CURRENT_FUNCTION_LIST_DIR}/vimbra-uploader-capture.desktop.in" "${FILE}"
        @ONLY)
endfunction()
