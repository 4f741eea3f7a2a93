/*
 * Finds a peer's script in the test script folder and starts it.
 */
#include "peer_process.h"

#include "test_util.h"

namespace postrel::test {

PeerProcess::PeerProcess(const std::string& script, const std::vector<std::string>& args)
    : peer_(ScriptDir() + "/" + script, args) {}

}  // namespace postrel::test
