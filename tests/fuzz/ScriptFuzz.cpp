/*
 * Feeds generated text to the script parser and reports a refusal that leaves the error empty;
 * parsed commands are not examined.
 */
#include <cmath>

#include "FuzzInput.h"
#include "runtime/qa/Script.h"

// The QA host's script reader.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<rt::qa::Command> commands;
    std::string error;
    if (!rt::qa::parseScript(fuzz::text(data, size), commands, error) && error.empty())
        fuzz::fail("a refused script gave no reason");
    return 0;
}
