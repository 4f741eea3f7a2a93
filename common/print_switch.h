#pragma once
// The print program's rule for telling its switches from a document's path.
// The program applies it to its first word, and the editor applies the
// same rule before handing a document over, so that a path the program
// would misread as a switch can be marked as a path.
#include <string_view>

namespace print_switch {

// Whether t begins with "getpage" in one of the spellings the program takes.
bool is_getpage(std::string_view t);

// Whether the word (beginning with "/") is one of the program's switches.
bool is_switch_word(std::string_view word);

}  // namespace print_switch
