#include "tests/expr1/expr_fixture.h"
