/*
 * Keeps the values in the inherited memory store and mirrors them to the browser as one JSON text.
 * A setter changes memory first, then flush serializes all values and writes them. A failed write
 * is only logged, so memory stays ahead of the saved text until a later flush succeeds.
 */
#include "LocalStorageStore.h"

#include <cstdlib>

#include "runtime/base/JsonString.h"
#include "runtime/services/FileStore.h"

extern "C" {
// In web-glue.js. The returned text is malloc'd (null when there is no value).
char* orvStorageGet(const char* key);
int orvStorageSet(const char* key, const char* value);
}

namespace web {

LocalStorageStore::LocalStorageStore(rt::Log& log) : m_log(log) {
    char* text = orvStorageGet(kKey);
    if (text == nullptr) return;
    const std::string saved(text);
    std::free(text);
    std::string error;
    // Setters called while parsing would flush, and so overwrite the saved text with a half-read
    // set.
    m_loading = true;
    const bool ok = rt::FileStore::parse(saved, *this, error);
    m_loading = false;
    if (!ok) {
        // Entries read before the error go too, so a damaged text never leaves part of its values.
        clearValues();
        m_log.error(std::string("saved progress in localStorage '") + kKey + "' is damaged (" +
                    error + "); starting from nothing, the old value is kept as '" + kKey +
                    ".damaged'");
        orvStorageSet((std::string(kKey) + ".damaged").c_str(), saved.c_str());
    }
}

std::string LocalStorageStore::serialize() const {
    std::string out = "{";
    bool first = true;
    for (const auto& [key, value] : values()) {
        out += first ? "\n  " : ",\n  ";
        first = false;
        out += rt::jsonQuote(key);
        out += ": ";
        out += value.isBool ? (value.number != 0 ? "true" : "false") : std::to_string(value.number);
    }
    // With no entries `first` is still true and the text is "{}" and a newline; otherwise the
    // brace gets its own line.
    out += first ? "}\n" : "\n}\n";
    return out;
}

void LocalStorageStore::setBool(const std::string& key, bool value) {
    MemoryStore::setBool(key, value);
    flush();
}

void LocalStorageStore::setInt(const std::string& key, int value) {
    MemoryStore::setInt(key, value);
    flush();
}

void LocalStorageStore::erase(const std::string& key) {
    MemoryStore::erase(key);
    flush();
}

void LocalStorageStore::flush() {
    if (m_loading) return;
    if (!orvStorageSet(kKey, serialize().c_str()))
        m_log.error("cannot write saved progress to localStorage (full, or storage is off)");
}

}  // namespace web
