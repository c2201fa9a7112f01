# The same bytes from every build of a commit, wherever it is built: no
# source or build folder in the objects (file names, debug data), no link
# time stamp in the Windows exe (the PE header's TimeDateStamp is 0). The
# compilers take __DATE__ and __TIME__ from SOURCE_DATE_EPOCH when set.
# Both folders read as "."; the build folder's map comes last, so that it is
# the one taken for a build folder inside the source tree.
# A coverage build turns it off: its report finds the sources by their paths.
option(VEXMOOR_REPRODUCIBLE "keep the source and build folders out of the objects" ON)
if(VEXMOOR_REPRODUCIBLE)
  add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}=. -ffile-prefix-map=${PROJECT_BINARY_DIR}=.)
endif()
if(CMAKE_SYSTEM_NAME STREQUAL "Windows")
  add_link_options(-Wl,--no-insert-timestamp)
endif()
