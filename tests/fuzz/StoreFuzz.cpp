#include "FuzzInput.h"
#include "runtime/services/FileStore.h"
#include "runtime/services/MemoryStore.h"

// The saved-settings file: whatever it reads, writing it out and reading that back gives the
// very same settings, byte for byte in the keys.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    rt::MemoryStore first;
    std::string error;
    if (!rt::FileStore::parse(fuzz::text(data, size), first, error)) {
        if (error.empty()) fuzz::fail("a refused store gave no reason");
        return 0;
    }
    const std::string written = rt::FileStore::serialize(first);
    rt::MemoryStore second;
    if (!rt::FileStore::parse(written, second, error))
        fuzz::fail("a written store does not read back");
    if (second.values() != first.values())
        fuzz::fail("a written store reads back different settings");
    if (rt::FileStore::serialize(second) != written) fuzz::fail("writing a store is not stable");
    return 0;
}
