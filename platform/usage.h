#pragma once
// --help, -h and wrong switches, checked before a program reads its own
// command line, so that "--help" is never opened as a file or an address.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class UsageAsk { none, help, wrong_switch };

struct UsageCheck {
  UsageAsk ask = UsageAsk::none;
  std::string word;  // the wrong switch
};

// "--help" or "-h" anywhere asks for the usage. Any other word that begins
// with "-" and has more after it is a wrong switch unless own_switch
// accepts it (the program's own switches of that kind); "-" alone and every
// other word (paths, "/" switches) are left to the program. A program whose
// own_switch accepts "--" takes it as the end of its switches: the words
// after it are names and are not looked at ("-h" there is a file).
UsageCheck check_usage_words(const std::vector<std::string>& words,
                             const std::function<bool(std::string_view)>& own_switch = {});

// Help: the usage on standard output, 0. A wrong switch: the word and the
// usage on standard error, 2. Nothing asked: -1 (the program goes on).
int answer_usage(const UsageCheck& check, std::string_view program, std::string_view usage);

}  // namespace platform
