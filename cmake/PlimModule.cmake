# One library target per module. Sources are gathered from the module's folder so that
# parallel work on different modules never edits the same list.
#
#   plim_module(NAME PlimCore DIR model DEPS Qt6::Core ...)
#   plim_module(NAME PlimPlatformSim DIR platform/sim DEPS PlimPlatform)
#
# Only the folder itself is gathered (no recursion): a sub-folder that is its own module
# (platform/sim, platform/linux) or an app folder (app/control) gets its own call.

set(PLIM_WARNINGS -Wall -Wextra -Werror -Wno-missing-field-initializers)
# GCC's guess that a value "may be used uninitialized" depends on how far it inlines, so an
# optimised build reports it inside Qt's and the standard library's moves of std::optional where
# nothing is uninitialised: it stays a warning there, not an error.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  list(APPEND PLIM_WARNINGS -Wno-error=maybe-uninitialized)
  # A unity batch includes sources into one another, and GCC takes a class that uses a type of a
  # source's own anonymous namespace for one declared in a header.
  if(CMAKE_UNITY_BUILD)
    list(APPEND PLIM_WARNINGS -Wno-subobject-linkage)
  endif()
endif()

# In a unity build (PLIM_UNITY=ON: CI's and the first run's builds, which compile each module as a
# few large batches instead of one file at a time, reading the common headers once per batch) a
# source that includes the X11, XCB or GLib headers, or our headers that do, is compiled on its own:
# those headers define macros (None, Bool, KeyPress…) or names (signals) that break Qt's headers
# read after them.
function(plim_keep_x11_apart sources)
  foreach(s ${sources})
    if(s MATCHES "\\.cpp$")
      file(STRINGS ${s} x11 REGEX "#include [<\"](X11/|xcb/|atspi/|glib|gio/|platform/linux/(X11EventSystem|X11HotKeys|X11KeyPressPlaces|XInputRequests)\\.h)" LIMIT_COUNT 1)
      if(x11)
        set_source_files_properties(${s} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
      endif()
    endif()
  endforeach()
endfunction()

# A module whose folders hold no source yet is skipped, and so is a dependency on such a
# module: the layout is declared once in src/CMakeLists.txt and fills in as the code grows.
function(plim_module)
  cmake_parse_arguments(M "" "NAME;DIR" "DEPS;EXTRA_DIRS" ${ARGN})
  set(dirs ${M_DIR} ${M_EXTRA_DIRS})
  set(sources)
  set(has_cpp FALSE)
  foreach(d ${dirs})
    file(GLOB found CONFIGURE_DEPENDS
      ${PROJECT_SOURCE_DIR}/src/${d}/*.cpp
      ${PROJECT_SOURCE_DIR}/src/${d}/*.h)
    list(APPEND sources ${found})
    file(GLOB cpp CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${d}/*.cpp)
    if(cpp)
      set(has_cpp TRUE)
    endif()
  endforeach()
  if(NOT has_cpp)
    return()
  endif()
  set(deps)
  foreach(dep ${M_DEPS})
    if(dep MATCHES "^Plim" AND NOT TARGET ${dep})
      continue()
    endif()
    list(APPEND deps ${dep})
  endforeach()
  set(M_DEPS ${deps})
  add_library(${M_NAME} STATIC ${sources})
  plim_keep_x11_apart("${sources}")
  target_include_directories(${M_NAME} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_compile_options(${M_NAME} PRIVATE ${PLIM_WARNINGS})
  target_link_libraries(${M_NAME} PUBLIC ${M_DEPS})
endfunction()

# Desktop tests that drive a web browser or an office suite, which take a processor or more of
# their own while they start, those that load the processors on purpose, those that scroll an
# application as fast as a region's autoscroll asks, whose reads have deadlines, and the one that
# reads each of another program's copies within the 50 ms before its next: they count as
# four processors, the others as two. scripts/test gives ctest two slots per processor for the
# desktop tests (eight at most), so the light ones, mostly waiting on a virtual desktop, run beside
# each other.
set(PLIM_HEAVY_DESKTOP_TESTS
  "*Browser*:*Firefox*:*Chromium*:*DocumentRoad*:*WordProcessor*:*LibreOffice*:*TwoStepPaste*:*OverlayOverApplicationTest*web*:*OverlayOverApplicationTest*busy*:*ARegionDragged*:*HeldThirtyPixelsBelow*:*QuickCopies*")

# plim_test(NAME PlimCoreTests DIR model DEPS PlimCore [GUI] [LABELS desktop])
# Builds every tests/<DIR>/*.cpp into one GoogleTest program and registers it with ctest: a unit
# program as one test, a desktop program case by case.
function(plim_test)
  cmake_parse_arguments(T "GUI" "NAME;DIR" "DEPS;LABELS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/${T_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  foreach(dep ${T_DEPS})
    if(dep MATCHES "^Plim" AND NOT TARGET ${dep})
      return()
    endif()
  endforeach()
  add_executable(${T_NAME} ${sources})
  plim_keep_x11_apart("${sources}")
  # The tests' own code is not optimised, whatever the build type: what they test, the modules,
  # is, and optimising the test cases took as long again as compiling them.
  target_compile_options(${T_NAME} PRIVATE ${PLIM_WARNINGS} -O0)
  # A test program's sources each set up cases, fixtures and helpers of their own: eight to a batch.
  set_target_properties(${T_NAME} PROPERTIES UNITY_BUILD_BATCH_SIZE 8)
  if(T_GUI)
    target_link_libraries(${T_NAME} PRIVATE PlimTestMainGui)
  else()
    target_link_libraries(${T_NAME} PRIVATE PlimTestMainCore)
  endif()
  target_link_libraries(${T_NAME} PRIVATE ${T_DEPS} PlimTestSupport GTest::gtest GTest::gmock)
  # In the sanitizer build every test runs with the suppressions for leaks inside third-party
  # libraries, so that a leak of ours still fails its test and nothing else does.
  set(sanitizer_properties)
  if(PLIM_SANITIZE)
    set(sanitizer_properties ENVIRONMENT_MODIFICATION
      "LSAN_OPTIONS=set:suppressions=${PROJECT_SOURCE_DIR}/tests/sanitizer/lsan.supp:print_suppressions=0")
  endif()
  # Unit tests run headless. Each desktop test runs on a virtual desktop of its own (scripts/vdesk:
  # X server, session bus, accessibility bus), so desktop tests run side by side without seeing
  # each other's windows, and whatever a test leaves open ends with its desktop. A desktop test
  # drives a real application besides the program, whose accessibility reads have deadlines: it
  # counts as two or four processors (above), and scripts/test runs the desktop tests after the
  # unit tests rather than among them.
  # Tests are named by their cases' names, never by a printed value (an address, a dump of bytes),
  # so a name stays the same from one build to the next.
  if(T_LABELS)
    set_property(TARGET ${T_NAME} PROPERTY CROSSCOMPILING_EMULATOR
      env -u VDESK_INNER ${PROJECT_SOURCE_DIR}/scripts/vdesk)
    gtest_discover_tests(${T_NAME} DISCOVERY_TIMEOUT 60 DISCOVERY_MODE PRE_TEST NO_PRETTY_VALUES
      TEST_FILTER "${PLIM_HEAVY_DESKTOP_TESTS}"
      PROPERTIES LABELS "${T_LABELS}" PROCESSORS 4 ${sanitizer_properties})
    gtest_discover_tests(${T_NAME} DISCOVERY_TIMEOUT 60 DISCOVERY_MODE PRE_TEST NO_PRETTY_VALUES
      TEST_FILTER "-${PLIM_HEAVY_DESKTOP_TESTS}"
      PROPERTIES LABELS "${T_LABELS}" PROCESSORS 2 ${sanitizer_properties})
  elseif(PLIM_TESTS_BY_CASE)
    gtest_discover_tests(${T_NAME} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
      PROPERTIES LABELS unit ENVIRONMENT "QT_QPA_PLATFORM=offscreen" ${sanitizer_properties})
  else()
    # A unit program runs whole: starting a process for each of its cases took three times as
    # long as the cases themselves. --gtest_brief keeps the output to the cases that fail.
    add_test(NAME ${T_NAME} COMMAND ${T_NAME} --gtest_brief=1)
    set_tests_properties(${T_NAME} PROPERTIES LABELS unit
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen" ${sanitizer_properties})
  endif()
endfunction()
