// Argument checks shared by the kit's functions: each failed check records
// its code with the location of the check and leaves the function.
#ifndef QDX_SRC_MATH_CHECK_H
#define QDX_SRC_MATH_CHECK_H

#include "qdx/error.h"

// For functions returning void. The do/while (0) makes the check one statement, so it takes a
// semicolon and works in an unbraced if/else. It is a macro because the return has to leave the
// calling function, and cond is evaluated exactly once.
#define QDX_REQUIRE(cond, code)                                                                              \
    do                                                                                                       \
    {                                                                                                        \
        if (!(cond))                                                                                         \
        {                                                                                                    \
            QDX_ERROR_SET(code);                                                                             \
            return;                                                                                          \
        }                                                                                                    \
    } while (0)

// The variant for functions that return a value. result is evaluated only when the check fails, so
// it can build an object, as in qdx_Matrix_R_s{}. The preprocessor splits arguments at commas even
// inside braces, so a condition or result with such a comma needs its own parentheses.
#define QDX_REQUIRE_OR(cond, code, result)                                                                   \
    do                                                                                                       \
    {                                                                                                        \
        if (!(cond))                                                                                         \
        {                                                                                                    \
            QDX_ERROR_SET(code);                                                                             \
            return result;                                                                                   \
        }                                                                                                    \
    } while (0)

#endif
