# A relocatable installation (cmake --install <build> --prefix PREFIX, or ./x install PREFIX):
#   PREFIX/bin/                     gameshell, gameshell-pack, gameshell-devserver
#   PREFIX/lib/gameshell/           the module libraries and the reference plug-in libxluaplus.so
#   PREFIX/share/gameshell/fonts/   the built-in font
# Programs find their libraries through $ORIGIN-relative run paths and the client finds its plug-in and font
# relative to its own libraries, so the folder can be moved as a whole.
include(GNUInstallDirs)

# Every target of the project's own folders (not tests, benchmarks or fuzz targets).
function(gs_collect_targets dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    gs_collect_targets(${sub} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

set(GS_INSTALL_LIBDIR ${CMAKE_INSTALL_LIBDIR}/gameshell)
set(GS_INSTALL_PROGRAMS gameshell gameshell-pack gameshell-devserver)
set(GS_INSTALL_LIBRARIES)
gs_collect_targets(${CMAKE_SOURCE_DIR} all_targets)
foreach(t IN LISTS all_targets)
  get_target_property(type ${t} TYPE)
  get_target_property(source_dir ${t} SOURCE_DIR)
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${source_dir})
  if(type STREQUAL "SHARED_LIBRARY" AND rel MATCHES "^(src|plugins|apps)/")
    list(APPEND GS_INSTALL_LIBRARIES ${t})
  endif()
endforeach()

file(RELATIVE_PATH GS_BIN_TO_LIB ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}
     ${CMAKE_INSTALL_PREFIX}/${GS_INSTALL_LIBDIR})
install(TARGETS ${GS_INSTALL_LIBRARIES} LIBRARY DESTINATION ${GS_INSTALL_LIBDIR})
if(GS_STATIC_MODULES)
  # The programs hold the module code, which finds the plug-in and the font relative to itself: they go
  # where the libraries would, and bin/ links to them. Neither they nor the plug-in need a library of
  # ours, so they get no run path: an "$ORIGIN" to come would have CMake pad the build tree's run path
  # with empty entries, which the loader reads as the current directory and searches for every library.
  install(TARGETS ${GS_INSTALL_PROGRAMS} RUNTIME DESTINATION ${GS_INSTALL_LIBDIR})
  foreach(program IN LISTS GS_INSTALL_PROGRAMS)
    install(CODE "
      set(bin \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
      file(MAKE_DIRECTORY \"\${bin}\")
      file(CREATE_LINK \"${GS_BIN_TO_LIB}/${program}\" \"\${bin}/${program}\" SYMBOLIC)")
  endforeach()
else()
  set_target_properties(${GS_INSTALL_LIBRARIES} PROPERTIES INSTALL_RPATH "$ORIGIN")
  set_target_properties(${GS_INSTALL_PROGRAMS} PROPERTIES INSTALL_RPATH "$ORIGIN/${GS_BIN_TO_LIB}")
  install(TARGETS ${GS_INSTALL_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
install(DIRECTORY ${CMAKE_BINARY_DIR}/resources/fonts/ DESTINATION ${CMAKE_INSTALL_DATADIR}/gameshell/fonts)
