#ifndef VQ_TESTS_MODEL_TEST_CURRENT_LINE_H
#define VQ_TESTS_MODEL_TEST_CURRENT_LINE_H

// What current_line() answers in the model tests.
extern int gTestCurrentLine;
int current_line();

#endif
