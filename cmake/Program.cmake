# Helpers shared by the folders' lists.

# Flags of the program's own code: no exceptions, no run-time type data.
set(VEXMOOR_CORE_FLAGS -Wall -Wextra -fno-exceptions -fno-rtti)

# A library of one folder's sources (every .cpp in it, non-recursive).
function(vexmoor_library name dir)
  file(GLOB sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${VEXMOOR_CORE_FLAGS})
endfunction()

# Links the whole core and one backend into a target. The core's libraries
# depend in one direction (shell on intro, player and assets; intro on
# assets), as their own lists declare. The player and the shell call the
# platform seam, which the backend defines, so the backend follows them; the
# backend's process entry calling ProgramEntry is an object of the executable,
# not of the library, so it closes no loop. The one call back from a backend
# library into the core is the SDL window's icon, built-in data: assets is
# named again after the backend for it. The intro's one request of its host,
# UploadPalette (intro/host.h), is defined beside the display set-up in the
# shell, which every program of the shell pulls in for itself; a target that
# runs the intro without the shell brings its own host (tests/intro/host.cpp).
function(vexmoor_link_core target backend)
  target_link_libraries(${target} PRIVATE
    vexmoor_shell vexmoor_intro vexmoor_player vexmoor_assets ${backend} vexmoor_assets)
endfunction()

# add_subdirectory for every child folder of dir that has a CMakeLists.txt.
function(add_subdirectories_with_lists dir)
  file(GLOB children LIST_DIRECTORIES true ${PROJECT_SOURCE_DIR}/${dir}/*)
  list(SORT children)
  foreach(child ${children})
    if(IS_DIRECTORY ${child} AND EXISTS ${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()
