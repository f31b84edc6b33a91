#pragma once

#include <functional>
#include <string>

#include "runtime/qa/EventLog.h"
#include "runtime/services/Audio.h"
#include "runtime/services/HostMethods.h"
#include "runtime/services/KeyValueStore.h"
#include "runtime/services/Log.h"

namespace rt::qa {

// Decorators that forward every call to the real service and report it in the event log, so QA
// sees what the game asked of the platform in the order it asked.

class EventAudio : public rt::Audio {
public:
    EventAudio(rt::Audio& inner, EventLog& events) : m_inner(inner), m_events(events) {}

    // Called with every file before it is played, so a missing sound is reported on every host.
    void setFileCheck(std::function<void(const std::string& file)> check) {
        m_check = std::move(check);
    }

    void playMusic(const std::string& file, bool loop) override;
    void pauseMusic() override;
    void resumeMusic() override;

    rt::EffectHandle playEffect(const std::string& file, bool loop = false) override;
    void stopEffect(rt::EffectHandle handle) override;
    void stopAllEffects() override;
    void pauseAllEffects() override;
    void resumeAllEffects() override;
    // Logged only when the choice changes, so a game left at its defaults logs nothing more.
    void setMusicOn(bool on) override;
    void setSoundsOn(bool on) override;

private:
    rt::Audio& m_inner;
    bool m_musicOn = true;
    bool m_soundsOn = true;
    EventLog& m_events;
    std::function<void(const std::string&)> m_check;
};

// Reads pass through silently; only writes and flushes are events.
class EventStore : public rt::KeyValueStore {
public:
    EventStore(rt::KeyValueStore& inner, EventLog& events) : m_inner(inner), m_events(events) {}

    bool getBool(const std::string& key, bool fallback = false) override;
    int getInt(const std::string& key, int fallback = 0) override;
    bool contains(const std::string& key) override { return m_inner.contains(key); }
    void setBool(const std::string& key, bool value) override;
    void setInt(const std::string& key, int value) override;
    void flush() override;
    void keepRising(const std::string& key) override { m_inner.keepRising(key); }
    void erase(const std::string& key) override;

private:
    rt::KeyValueStore& m_inner;
    EventLog& m_events;
};

// A call the host carried out is a `host` event; a method the host lacks is a warning instead.
class EventHostMethods : public rt::HostMethods {
public:
    EventHostMethods(rt::HostMethods& inner, EventLog& events) : m_inner(inner), m_events(events) {}

    bool callStaticVoid(const std::string& classPath, const std::string& method,
                        const std::string& signature, const std::string& arg) override;

private:
    rt::HostMethods& m_inner;
    EventLog& m_events;
};

// Every log line becomes a `log` event and is also passed on to `inner` when there is one.
class EventLogSink : public rt::Log {
public:
    EventLogSink(rt::Log* inner, EventLog& events) : m_inner(inner), m_events(events) {}

    void write(rt::LogLevel level, const std::string& text) override;

private:
    rt::Log* m_inner;
    EventLog& m_events;
};

}  // namespace rt::qa
