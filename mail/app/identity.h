#pragma once
// Sender identities as kept in [who am i] of postrel.ini: the key is the
// name, the value the reply address and then each signature line, all
// separated by "/". A "/" inside the address or a line (a web address in a
// signature) is written "%2F" and a "%" is written "%25", so that every
// piece reads back whole. Empty pieces are passed over when read: an empty
// signature line is written as "//" and read back as no line at all, so a
// signature never adds a blank line to a message.
#include <string>

#include "mail/core/lines.h"

namespace postrel {

struct Identity {
  std::string name;
  std::string reply_address;
  Lines signature;
};

Identity ParseIdentity(const std::string& name, const std::string& value);
std::string FormatIdentityValue(const Identity& identity);

// All identities of [who am i] in file order.
std::vector<Identity> LoadIdentityList(const std::string& ini);

}  // namespace postrel
