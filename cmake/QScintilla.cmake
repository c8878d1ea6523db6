# Debian ships QScintilla for Qt 6 without a CMake package; find it by hand and
# offer it as an imported target.
find_library(QSCINTILLA_LIBRARY NAMES qscintilla2_qt6 REQUIRED)
# Its headers sit in Qt's own include folder (Qsci/ beside QtCore/). The hints
# are the parents of Qt Core's include folders, spelt out without "..", so
# that every configure finds the same folder and the compile commands, and
# with them the objects, stay the same from one configure to the next.
get_target_property(_qt_core_includes Qt6::Core INTERFACE_INCLUDE_DIRECTORIES)
set(_qscintilla_hints)
foreach(_dir IN LISTS _qt_core_includes)
  cmake_path(GET _dir PARENT_PATH _parent)
  list(APPEND _qscintilla_hints "${_dir}" "${_parent}")
endforeach()
find_path(QSCINTILLA_INCLUDE_DIR NAMES Qsci/qsciscintilla.h HINTS ${_qscintilla_hints} REQUIRED)
add_library(QScintilla::QScintilla UNKNOWN IMPORTED)
set_target_properties(QScintilla::QScintilla PROPERTIES
  IMPORTED_LOCATION "${QSCINTILLA_LIBRARY}"
  INTERFACE_INCLUDE_DIRECTORIES "${QSCINTILLA_INCLUDE_DIR}"
  INTERFACE_LINK_LIBRARIES "Qt6::Widgets")
