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

# Links the whole core and one backend into a target. The core's parts call
# one another (the shell runs the intro, the intro uploads the shell's
# palette) and the backend's entry calls the shell, so they are one group.
function(vexmoor_link_core target backend)
  target_link_libraries(${target} PRIVATE
    "$<LINK_GROUP:RESCAN,vexmoor_shell,vexmoor_intro,vexmoor_player,vexmoor_assets,${backend}>")
endfunction()
