# cmake -DREADELF=readelf -DFILE=library -P CheckNoThreadLocal.cmake
# Fails when the library has a thread-local segment: a host loads plug-ins at run time, and the
# loader allocates such a block for each thread on its first use, ending the process (exit 127)
# when the heap refuses it.
execute_process(COMMAND ${READELF} -lW ${FILE} OUTPUT_VARIABLE out RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${READELF} failed on ${FILE}")
endif()
if(out MATCHES "\n +TLS ")
  message(FATAL_ERROR "${FILE} has thread-local storage\n${out}")
endif()
message(STATUS "${FILE} has no thread-local storage")
