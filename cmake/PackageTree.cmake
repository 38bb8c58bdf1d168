# Run by CPack on the staged tree before it is packed: Debian wants the manual
# pages and the changelog compressed with gzip -9n (no name, no time stamp).
set(root "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")

function(morvane_gzip from to)
  execute_process(COMMAND gzip -9nc "${from}" OUTPUT_FILE "${to}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip could not compress ${from}")
  endif()
endfunction()

file(GLOB pages "${root}/${CPACK_MORVANE_MANDIR}/man*/*.[1-9]")
foreach(page ${pages})
  morvane_gzip("${page}" "${page}.gz")
  file(REMOVE "${page}")
endforeach()
morvane_gzip("${CPACK_MORVANE_CHANGELOG}" "${root}/${CPACK_MORVANE_DOCDIR}/changelog.Debian.gz")
