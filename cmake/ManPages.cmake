# Man pages are written in scdoc's plain markup beside each program and turned into roff at
# build time; the build keeps the roff page (for reading and for the tests) and installs it
# compressed, as Debian wants.
find_program(SCDOC scdoc REQUIRED)
set(KOVEX_MAN_DIR ${PROJECT_BINARY_DIR}/man CACHE INTERNAL "Where the build writes the man pages")
add_custom_target(man_pages ALL)

# kovex_man_page(NAME): NAME.1.scd in the calling folder becomes man/NAME.1 and NAME.1.gz.
function(kovex_man_page name)
  set(source ${CMAKE_CURRENT_SOURCE_DIR}/${name}.1.scd)
  set(page ${KOVEX_MAN_DIR}/${name}.1)
  add_custom_command(
    OUTPUT ${page} ${page}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${KOVEX_MAN_DIR}
    COMMAND sh -c "\"$0\" < \"$1\" > \"$2\" && gzip -9nc \"$2\" > \"$2.gz\""
            ${SCDOC} ${source} ${page}
    DEPENDS ${source}
    COMMENT "Writing the man page ${name}.1"
    VERBATIM)
  add_custom_target(man_${name} DEPENDS ${page} ${page}.gz)
  add_dependencies(man_pages man_${name})
  install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()
