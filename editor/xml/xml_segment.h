#pragma once
// One step of a path of the XML queries: a tag or attribute name with an
// optional condition in parentheses.
#include <string>

struct XmlSegment {
  std::string name;
  std::string condition;
  bool has_condition = false;
};
