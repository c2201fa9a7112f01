# The release's version, from one place: the project's VERSION (the number
# the status line carries as "V1.8") and, for a build between releases, the
# commit it is built from. A commit tagged vMAJOR.MINOR is that release:
# "1.8". Any other commit: "1.8+gitYYYYMMDD.HASH" (the commit's date, UTC),
# which sorts after the release before it and before the next one, as Debian
# compares versions. VEXMOOR_VERSION_MARK (release.sh --dirty gives "dirty")
# is appended after a dot. Outside a git checkout the number alone.
#
# Also SOURCE_DATE_EPOCH: the commit's time, the one date every dated file of
# a release takes (from the environment if it is set there).
set(VEXMOOR_VERSION_MARK "" CACHE STRING "a mark appended to the version (e.g. dirty)")

set(VEXMOOR_VERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR})
set(VEXMOOR_COMMIT "")
set(VEXMOOR_COMMIT_TIME 0)
find_package(Git QUIET)
if(GIT_FOUND AND EXISTS ${PROJECT_SOURCE_DIR}/.git)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env TZ=UTC
                          ${GIT_EXECUTABLE} -C ${PROJECT_SOURCE_DIR} log -1 --format=%h%n%ct%n%cd
                          --abbrev=12 --date=format-local:%Y%m%d
                  OUTPUT_VARIABLE commit RESULT_VARIABLE failed ERROR_QUIET
                  OUTPUT_STRIP_TRAILING_WHITESPACE ENCODING UTF-8)
  if(NOT failed)
    string(REPLACE "\n" ";" commit "${commit}")
    list(GET commit 0 VEXMOOR_COMMIT)
    list(GET commit 1 VEXMOOR_COMMIT_TIME)
    list(GET commit 2 commit_day)
    execute_process(COMMAND ${GIT_EXECUTABLE} -C ${PROJECT_SOURCE_DIR} tag --points-at HEAD
                            --list v${VEXMOOR_VERSION}
                    OUTPUT_VARIABLE tagged ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT tagged STREQUAL "v${VEXMOOR_VERSION}")
      string(APPEND VEXMOOR_VERSION "+git${commit_day}.${VEXMOOR_COMMIT}")
    endif()
  endif()
endif()
if(VEXMOOR_VERSION_MARK)
  string(APPEND VEXMOOR_VERSION ".${VEXMOOR_VERSION_MARK}")
endif()
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(VEXMOOR_SOURCE_DATE_EPOCH $ENV{SOURCE_DATE_EPOCH})
else()
  set(VEXMOOR_SOURCE_DATE_EPOCH ${VEXMOOR_COMMIT_TIME})
endif()
