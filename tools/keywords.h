// The settings of the DDI settings API as a user types them: each keyword's name (its
// DDI name in lower case, words joined by hyphens), its number, and how its value reads.
#pragma once
#include <plat/types.h>

#include <string>

namespace tools {

enum class KeywordKind {
  Number,      // an integer
  Option,      // an option of the description, by its name (the value is its index)
  OptionsOnly, // a list of options without a value of its own
};

struct Keyword {
  const char* name;
  DWORD number;
  KeywordKind kind;
  bool settable;
  const char* help;
};

// Every keyword in the order they are listed.
const Keyword* Keywords(size_t* count);
// The keyword of a name (exact, lower case); null when there is none.
const Keyword* FindKeyword(const std::string& name);

}  // namespace tools
