#include "platform/usage.h"

#include <cstdio>

namespace platform {

UsageCheck check_usage_words(const std::vector<std::string>& words,
                             const std::function<bool(std::string_view)>& own_switch) {
  UsageCheck result;
  for (const std::string& word : words) {
    // "--" ends the switches of a program that takes it: every later word
    // is a name, even "-h". To any other program it is a wrong switch.
    if (word == "--" && own_switch && own_switch(word)) break;
    if (word == "--help" || word == "-h") return {UsageAsk::help, word};
    const bool dash_word = word.size() > 1 && word[0] == '-';
    if (dash_word && !(own_switch && own_switch(word)) && result.ask == UsageAsk::none)
      result = {UsageAsk::wrong_switch, word};
  }
  return result;
}

int answer_usage(const UsageCheck& check, std::string_view program, std::string_view usage) {
  switch (check.ask) {
    case UsageAsk::help:
      std::fwrite(usage.data(), 1, usage.size(), stdout);
      std::fflush(stdout);
      return 0;
    case UsageAsk::wrong_switch:
      std::fprintf(stderr, "%.*s: unknown switch %s\n", static_cast<int>(program.size()), program.data(),
                   check.word.c_str());
      std::fwrite(usage.data(), 1, usage.size(), stderr);
      return 2;
    case UsageAsk::none: break;
  }
  return -1;
}

}  // namespace platform
