/* A small grammar built the way the real one is (token declarations written in front of it from the
   lexer's table) and fed by the real lexer: it accepts only if both sides number the tokens alike. */
%define api.prefix {probe}
%code {
// Only the lexer's entry point: its header would meet bison's renaming of yylval.
int GetToken();
static int probelex() { return GetToken(); }
static void probeerror(const char*) {}
}
%%
text: IDENT ASSIGN INTLIT EOL
      IF IDENT GE FLOATLIT THEN EOL
      HASH_PRAGMA IDENT TRUE_KW EOL
      HASH_ELSEIF PARAMARRAY STRLIT COLORLIT BADSTRING EOL
      CONTINUE IDENT NE LE DOTDOT ELLIPSIS
    ;
