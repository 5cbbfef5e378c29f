// current_line belongs to the lexer, which these tests do not link: errors reported by the back end
// carry their own locations, so line 0 is never read here.
int current_line() { return 0; }
