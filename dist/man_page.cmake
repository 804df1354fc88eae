# One manual page: SOURCE (markdown) with @VERSION@ filled in, through PANDOC
# into OUTPUT (roff), and OUTPUT.gz beside it.
# Brackets stay text: a section name such as [Keys] is not taken for a link
# to the heading KEYS, which the page would print without its brackets.
configure_file(${SOURCE} ${OUTPUT}.md @ONLY)
execute_process(COMMAND ${PANDOC} -s -f markdown-implicit_header_references -t man ${OUTPUT}.md -o ${OUTPUT}
    RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "pandoc could not write ${OUTPUT}")
endif()
execute_process(COMMAND ${GZIP} -9nc ${OUTPUT} OUTPUT_FILE ${OUTPUT}.gz RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "gzip could not write ${OUTPUT}.gz")
endif()
