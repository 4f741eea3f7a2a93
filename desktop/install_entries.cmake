# Run by `cmake --install`: a link in PREFIX/bin to each program and its
# desktop entry with the installed path, written under DESTDIR when set.
set(root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
file(MAKE_DIRECTORY "${root}/bin" "${root}/share/applications")
foreach(program IN LISTS SCRIVANE_PROGRAMS)
  message(STATUS "Installing: ${root}/bin/${program}")
  file(CREATE_LINK "../${SCRIVANE_INSTALL_FOLDER}/${program}" "${root}/bin/${program}" SYMBOLIC)
  file(READ "${SCRIVANE_ENTRY_FOLDER}/${program}.desktop.in" entry)
  string(REPLACE "@BINDIR@" "${CMAKE_INSTALL_PREFIX}/bin" entry "${entry}")
  message(STATUS "Installing: ${root}/share/applications/${program}.desktop")
  file(WRITE "${root}/share/applications/${program}.desktop" "${entry}")
endforeach()
