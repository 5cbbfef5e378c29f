# The grammar's %token lines, written from the lexer's token table (tokens.def), so the parser's
# token numbers are the lexer's by construction.
#
# Included: vq_grammar_with_tokens(grammar out) adds the build step that writes `out` as the token
# declarations followed by `grammar` unchanged; run bison on `out`.
# Run as a script (cmake -DDEF= -DGRAMMAR= -DOUT= -P): that step itself.

if(NOT CMAKE_SCRIPT_MODE_FILE)
  set(VQ_GRAMMAR_TOKENS_SCRIPT ${CMAKE_CURRENT_LIST_FILE})
  set(VQ_TOKENS_DEF ${CMAKE_CURRENT_LIST_DIR}/tokens.def)
  function(vq_grammar_with_tokens grammar out)
    add_custom_command(OUTPUT ${out}
      COMMAND ${CMAKE_COMMAND} -DDEF=${VQ_TOKENS_DEF} -DGRAMMAR=${grammar} -DOUT=${out}
        -P ${VQ_GRAMMAR_TOKENS_SCRIPT}
      DEPENDS ${grammar} ${VQ_TOKENS_DEF} ${VQ_GRAMMAR_TOKENS_SCRIPT}
      COMMENT "Writing the grammar's token declarations")
  endfunction()
  return()
endif()

file(STRINGS ${DEF} def_lines REGEX "^VQ_(KEYWORD|TOKEN)\\(")
set(tokens "/* Token declarations written from ${DEF}; do not edit. */\n")
set(code 258)
set(after_keywords FALSE)
foreach(entry IN LISTS def_lines)
  if(entry MATCHES "^VQ_KEYWORD\\(([A-Z_0-9]+), (\"[^\"]+\")\\)$")
    if(after_keywords)
      message(FATAL_ERROR "${DEF}: keyword ${CMAKE_MATCH_1} after a VQ_TOKEN entry")
    endif()
    string(APPEND tokens "%token ${CMAKE_MATCH_1} ${code} ${CMAKE_MATCH_2}\n")
    math(EXPR code "${code} + 1")
  elseif(entry MATCHES "^VQ_TOKEN\\(([A-Z_0-9]+), ([0-9]+)\\)$")
    string(APPEND tokens "%token ${CMAKE_MATCH_1} ${CMAKE_MATCH_2}\n")
    set(after_keywords TRUE)
  else()
    message(FATAL_ERROR "${DEF}: cannot read the entry '${entry}'")
  endif()
endforeach()
file(READ ${GRAMMAR} grammar)
file(WRITE ${OUT}.tmp "${tokens}${grammar}")
# An unchanged output is left untouched, so bison does not run again for nothing.
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUT}.tmp)
