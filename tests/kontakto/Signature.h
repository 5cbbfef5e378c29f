// Reads a method declaration the way a script compiler sees it, so a test can call the method with
// arguments of the declared types: "Name(a as Integer, Byref b as Integer) As Boolean".
#pragma once

#include <string>
#include <vector>

namespace kontakto_facts {

enum class ArgKind { Integer, String, ByrefInteger };
enum class ResultKind { Integer, Boolean, String, Unknown };

struct Signature {
  std::string name;
  std::vector<ArgKind> args;
  ResultKind result = ResultKind::Unknown;
  bool wellFormed = false;
};

inline std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

inline std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  for (char c : text) {
    if (c == ' ') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(word);
  return words;
}

inline ResultKind ResultOf(const std::string& typeName) {
  std::string type = Lower(typeName);
  if (type == "integer") return ResultKind::Integer;
  if (type == "boolean") return ResultKind::Boolean;
  if (type == "string") return ResultKind::String;
  return ResultKind::Unknown;
}

// The language's keywords are case-blind, so "as", "As" and "Byref" all read alike.
inline Signature ParseDeclaration(const std::string& text) {
  Signature sig;
  size_t open = text.find('(');
  size_t close = text.rfind(')');
  if (open == std::string::npos || close == std::string::npos || close < open) return sig;
  sig.name = text.substr(0, open);

  std::string params = text.substr(open + 1, close - open - 1);
  size_t start = 0;
  while (start < params.size()) {
    size_t comma = params.find(',', start);
    if (comma == std::string::npos) comma = params.size();
    std::vector<std::string> w = Words(params.substr(start, comma - start));
    // [Byref] name as type
    bool byref = !w.empty() && Lower(w[0]) == "byref";
    if (w.size() != (byref ? 4u : 3u) || Lower(w[w.size() - 2]) != "as") return sig;
    std::string type = Lower(w.back());
    if (type == "integer")
      sig.args.push_back(byref ? ArgKind::ByrefInteger : ArgKind::Integer);
    else if (type == "string" && !byref)
      sig.args.push_back(ArgKind::String);
    else
      return sig;
    start = comma + 1;
  }

  std::vector<std::string> tail = Words(text.substr(close + 1));
  if (tail.size() != 2 || Lower(tail[0]) != "as") return sig;
  sig.result = ResultOf(tail[1]);
  sig.wellFormed = sig.result != ResultKind::Unknown;
  return sig;
}

}  // namespace kontakto_facts
