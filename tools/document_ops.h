// The document reader's parts that read drawing operations; private to the reader.
#pragma once
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "drawing_ops.h"

namespace tools {

// Ordered: settings are applied, and operations drawn, in the order the document gives.
using json = nlohmann::ordered_json;

// `base` extended by one step, escaped as a JSON pointer ("~0" for '~', "~1" for '/').
std::string PointerTo(const std::string& base, const std::string& key);

// A page's "ops" array at `where`; false with a message beginning with the place.
bool ReadOps(const json& v, const std::string& where, std::vector<DrawOp>* ops, std::string* error);

}  // namespace tools
