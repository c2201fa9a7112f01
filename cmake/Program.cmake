# Helpers shared by the folders' lists.

# Flags of the program's own code: no exceptions, no run-time type data.
set(VEXMOOR_CORE_FLAGS -Wall -Wextra -fno-exceptions -fno-rtti)

# The Windows exe has a byte budget, so there the program's code is built for
# size: every function in its own section so the linker can drop what nothing
# calls, no unwind tables (nothing unwinds), optimised for size unless
# debugging. No -fdata-sections: mingw's gcc then puts zero-initialised
# arrays into .data$ sections instead of .bss, and the 1.6 MB of frame and
# scratch buffers land in the file. Natively the build type's flags rule.
if(CMAKE_SYSTEM_NAME STREQUAL "Windows")
  set(VEXMOOR_SIZE_FLAGS -ffunction-sections -fno-ident
    "$<$<NOT:$<CONFIG:Debug>>:-Os;-fno-asynchronous-unwind-tables;-fno-unwind-tables>")
else()
  set(VEXMOOR_SIZE_FLAGS "")
endif()

# A library of one folder's sources (every .cpp in it, non-recursive), built
# with the program's flags.
function(vexmoor_library name dir)
  file(GLOB sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${VEXMOOR_CORE_FLAGS} ${VEXMOOR_SIZE_FLAGS})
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
