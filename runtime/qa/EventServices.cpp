/*
 * Each wrapper passes a call to the real service and reports it to the shared EventLog. Audio,
 * store and host calls reach the service first and are logged once it returns, so a call that
 * throws leaves no event; the log sink works the other way round.
 */
#include "runtime/qa/EventServices.h"

namespace rt::qa {

void EventAudio::playMusic(const std::string& file, bool loop) {
    // Runs first, so anything the check logs stands before the play event. It returns nothing and
    // so cannot stop the playing.
    if (m_check) m_check(file);
    m_inner.playMusic(file, loop);
    m_events.music("play", file, loop);
}

void EventAudio::pauseMusic() {
    m_inner.pauseMusic();
    m_events.music("pause", {}, false);
}

void EventAudio::resumeMusic() {
    m_inner.resumeMusic();
    m_events.music("resume", {}, false);
}

rt::EffectHandle EventAudio::playEffect(const std::string& file, bool loop) {
    if (m_check) m_check(file);
    // The service must go first here, since the event carries the handle it returns.
    const rt::EffectHandle handle = m_inner.playEffect(file, loop);
    m_events.effect("play", file, loop, handle);
    return handle;
}

void EventAudio::stopEffect(rt::EffectHandle handle) {
    m_inner.stopEffect(handle);
    m_events.effect("stop", {}, false, handle);
}

void EventAudio::stopAllEffects() {
    m_inner.stopAllEffects();
    // The 0 is a filler: EventLog::effect writes a handle only for play and stop.
    m_events.effect("stop_all", {}, false, 0);
}

void EventAudio::pauseAllEffects() {
    m_inner.pauseAllEffects();
    m_events.effect("pause_all", {}, false, 0);
}

void EventAudio::resumeAllEffects() {
    m_inner.resumeAllEffects();
    m_events.effect("resume_all", {}, false, 0);
}

// The service hears every call, even a repeated one. The flag starts as true, so a first call with
// true logs nothing and a first call with false logs "off".
void EventAudio::setMusicOn(bool on) {
    m_inner.setMusicOn(on);
    if (on == m_musicOn) return;
    m_musicOn = on;
    m_events.music(on ? "on" : "off", {}, false);
}

void EventAudio::setSoundsOn(bool on) {
    m_inner.setSoundsOn(on);
    if (on == m_soundsOn) return;
    m_soundsOn = on;
    m_events.effect(on ? "on" : "off", {}, false, 0);
}

void EventStore::erase(const std::string& key) {
    m_inner.erase(key);
    m_events.storeErase(key);
}

bool EventStore::getBool(const std::string& key, bool fallback) {
    return m_inner.getBool(key, fallback);
}

int EventStore::getInt(const std::string& key, int fallback) {
    return m_inner.getInt(key, fallback);
}

void EventStore::setBool(const std::string& key, bool value) {
    m_inner.setBool(key, value);
    m_events.storeSet(key, value);
}

void EventStore::setInt(const std::string& key, int value) {
    m_inner.setInt(key, value);
    m_events.storeSet(key, value);
}

void EventStore::flush() {
    m_inner.flush();
    m_events.storeFlush();
}

bool EventHostMethods::callStaticVoid(const std::string& classPath, const std::string& method,
                                      const std::string& signature, const std::string& arg) {
    const bool found = m_inner.callStaticVoid(classPath, method, signature, arg);
    if (found) {
        m_events.host(classPath, method, signature, arg);
    } else {
        // The warning names only class and method; the signature and argument are left out.
        m_events.log(rt::LogLevel::Warning, "host method not found: " + classPath + "." + method);
    }
    return found;
}

void EventLogSink::write(rt::LogLevel level, const std::string& text) {
    // Logged before forwarding, so the event is already out if the inner log fails or does not
    // return.
    m_events.log(level, text);
    if (m_inner != nullptr) m_inner->write(level, text);
}

}  // namespace rt::qa
