// A compile context for pre-scan tests, the scan of a text into a fresh root module, and readable
// forms of what the scan recorded.
#ifndef VQ_TESTS_MINER_FIXTURE_H
#define VQ_TESTS_MINER_FIXTURE_H

#include "compiler/frontend/Miner.h"
#include "compiler/model/SrcContext.h"

#include <gtest/gtest.h>

#include <string>

class MinerTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Scans the text into a new root module that the fixture frees at the end of the test.
  ModuleDeclaration* Scan(const char* text);
  // Scans into the given module (which the test owns).
  ModuleDeclaration* ScanInto(const char* text, ModuleDeclaration* module);

  SrcContext* context = nullptr;
  ModuleDeclaration* root = nullptr;
  bool errorFlag = false;
};

std::string Text(const string& s);
// Link names of an owner's methods, in order, joined by " ".
std::string MethodNames(const FunctionDeclarationListOwner* owner);
std::string PropertyNames(const ClassDeclaration* cls);
// The method whose link name is given (ignoring case), or null.
FunctionDeclaration* Method(const FunctionDeclarationListOwner* owner, const char* linkName);
ClassDeclaration* Class(const ModuleDeclaration* module, const char* name);
PropertyDeclaration* Property(const ClassDeclaration* cls, const char* name);

#endif
