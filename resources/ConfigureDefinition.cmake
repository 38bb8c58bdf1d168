# morvane_configure_definition(IN OUT AUTHOR MAKER): writes the resource
# definition OUT from its template IN, with the version record's long text
# naming AUTHOR and MAKER. The names enter a quoted text of the definition
# language, so quotes and backslashes are escaped; a name holding a line
# break, or a long text over the record's 255 bytes, stops with an error.
# MORVANE_PICTURES_DIR is the folder pictures/ beside IN, whose files the
# definition reads.
#
# Also runs as a script: cmake -DIN=... -DOUT=... -DAUTHOR=... -DMAKER=... -P
# ConfigureDefinition.cmake
function(morvane_configure_definition in out author maker)
  set(long "Morvane for R5/Dano by ${author} (${maker})")
  string(LENGTH "${long}" length)
  if(length GREATER 255)
    message(FATAL_ERROR "The version text \"${long}\" is ${length} bytes; "
                        "at most 255 fit. Shorten MORVANE_AUTHOR_NAME or MORVANE_MAKER_NAME.")
  endif()
  foreach(kind AUTHOR MAKER)
    string(TOLOWER "${kind}" var)
    set(value "${${var}}")
    if(value MATCHES "[\r\n]")
      message(FATAL_ERROR "The ${var}'s name for the version text holds a line break.")
    endif()
    string(REPLACE "\\" "\\\\" value "${value}")
    string(REPLACE "\"" "\\\"" value "${value}")
    set(MORVANE_VERSION_${kind} "${value}")
  endforeach()
  # The pictures the definition reads, beside the template.
  get_filename_component(pictures "${in}" DIRECTORY)
  string(REPLACE "\\" "\\\\" pictures "${pictures}/pictures")
  string(REPLACE "\"" "\\\"" MORVANE_PICTURES_DIR "${pictures}")
  configure_file("${in}" "${out}" @ONLY)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  morvane_configure_definition("${IN}" "${OUT}" "${AUTHOR}" "${MAKER}")
endif()
