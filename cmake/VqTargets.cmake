# Shared helpers for the project's targets.

# Flags for code that runs inside the host: no C++ exception may cross the host boundary or
# generated frames, so library code is built without them.
function(vq_library_flags target)
  target_compile_options(${target} PRIVATE -fno-exceptions)
endfunction()

# A deliverable plug-in: hidden visibility, only its entry points exported, calls inside it bound
# to itself so a host symbol of the same name never captures them.
function(vq_plugin target)
  set_target_properties(${target} PROPERTIES
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    PREFIX "")
  target_link_options(${target} PRIVATE -Wl,-Bsymbolic-functions -Wl,--no-undefined-version)
  vq_library_flags(${target})
endfunction()

# GoogleTest from Debian's sources, built with our -m32 flags.
function(vq_need_gtest)
  if(NOT TARGET gtest_main)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
    add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  endif()
endfunction()

# vq_gtest(name SOURCES... LIBS...): one test executable registered with CTest.
function(vq_gtest name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  vq_need_gtest()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} gtest_main)
  add_test(NAME ${name} COMMAND ${name})
endfunction()

# vq_refusing_heap(name): the test's heap calls go through tests/support/RefusingHeap.cpp, which
# can refuse any one request (-Wl,--wrap); the sanitizer's allocator then answers nil as well.
function(vq_refusing_heap name)
  target_sources(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support/RefusingHeap.cpp)
  target_link_options(${name} PRIVATE -Wl,--wrap=malloc -Wl,--wrap=_Z18SmallBlockAllocatej
    -Wl,--wrap=_ZnwjRKSt9nothrow_t -Wl,--wrap=_ZnajRKSt9nothrow_t)
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:allocator_may_return_null=1")
endfunction()
