# One manual page: SOURCE (markdown) with @VERSION@ filled in, through PANDOC
# into OUTPUT (roff), and OUTPUT.gz beside it.
configure_file(${SOURCE} ${OUTPUT}.md @ONLY)
execute_process(COMMAND ${PANDOC} -s -f markdown -t man ${OUTPUT}.md -o ${OUTPUT} RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "pandoc could not write ${OUTPUT}")
endif()
execute_process(COMMAND ${GZIP} -9nc ${OUTPUT} OUTPUT_FILE ${OUTPUT}.gz RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "gzip could not write ${OUTPUT}.gz")
endif()
