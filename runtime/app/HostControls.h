#pragma once

#include <functional>
#include <utility>

namespace rt {

// Choices the application keeps (and saves) that a windowed host also shows with controls of its
// own: how the design area fits the window, and a mute button. The application says what each is
// whenever it applies its choices; a host reads them each frame and asks for a change through
// here, so the host's control and the application's own settings are one truth. The headless
// host has no such controls and ignores them: nothing here reaches the event log.
class HostControls {
public:
    // The design area stretched over the view instead of kept in its proportions.
    void setStretch(bool on) { m_stretch = on; }
    bool stretch() const { return m_stretch; }

    // Every sound off, as a mute button shows it.
    void setMuted(bool muted) { m_muted = muted; }
    bool muted() const { return m_muted; }

    // How the application carries out a host's press of its mute button (saving the choice, say);
    // it then reports the outcome through setMuted.
    void setMuteHandler(std::function<void(bool muted)> handler) {
        m_muteHandler = std::move(handler);
    }
    // False when the application takes no such request, and nothing changes.
    bool askMuted(bool muted) {
        if (!m_muteHandler) return false;
        m_muteHandler(muted);
        return true;
    }

private:
    bool m_stretch = false;
    bool m_muted = false;
    std::function<void(bool)> m_muteHandler;
};

}  // namespace rt
