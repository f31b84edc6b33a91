#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "render/Texture.h"
#include "resources/AssetFiles.h"
#include "resources/BitmapFont.h"
#include "resources/ParticleDescription.h"
#include "resources/SpriteFrame.h"
#include "services/Log.h"

namespace rt {

// Owns every picture, atlas frame, font and particle description loaded, for the life of the
// process: the pointers it hands out never dangle. A missing or broken file is reported once per
// path (one logged error naming it, one call of the missing-asset handler) and replaced by
// something visible, so the game goes on.
class ResourceCache {
public:
    ResourceCache(AssetFiles files, Log& log);
    ~ResourceCache();
    ResourceCache(const ResourceCache&) = delete;
    ResourceCache& operator=(const ResourceCache&) = delete;

    // Never null: a file that cannot be loaded gives a 64 x 64 placeholder flagged as such.
    const Texture* texture(const std::string& path);
    const Texture* solidWhite();
    // White, 32 x 32, alpha falling off from the centre: the built-in particle.
    const Texture* softDot();

    // Registers the atlas's frames by name; a frame name loaded again from a later atlas refers to
    // the later frame from then on. False (with a logged error) when the atlas cannot be read.
    bool loadAtlas(const std::string& plistPath);
    const SpriteFrame* spriteFrame(const std::string& name) const;

    // Never null: a broken font gives an empty one that lays out nothing.
    const BitmapFont* font(const std::string& fntPath);

    // Never null, and its texture is set: the named file, else the embedded picture, else the soft
    // dot. A broken description gives the magenta fallback fountain.
    const ParticleDescription* particleDescription(const std::string& plistPath);

    void setMissingAssetHandler(std::function<void(const std::string& path)> handler);

    const AssetFiles& files() const { return m_files; }

    // The placeholder's picture: magenta and black checks inside a white border.
    static Image placeholderImage();
    static Image softDotImage();

private:
    Texture* addTexture(const std::string& path, Image image, bool placeholder);
    void reportMissing(const std::string& path, const std::string& reason);

    AssetFiles m_files;
    Log& m_log;
    std::function<void(const std::string&)> m_missingAssetHandler;
    std::map<std::string, std::unique_ptr<Texture>> m_textures;
    std::vector<std::unique_ptr<Texture>> m_ownedTextures;  // built-in and embedded pictures
    const Texture* m_solidWhite = nullptr;
    const Texture* m_softDot = nullptr;
    std::map<std::string, bool> m_atlases;  // path -> loaded successfully
    std::map<std::string, std::unique_ptr<SpriteFrame>> m_frames;
    std::vector<std::unique_ptr<SpriteFrame>> m_replacedFrames;  // kept alive for sprites using them
    std::map<std::string, std::unique_ptr<BitmapFont>> m_fonts;
    std::map<std::string, std::unique_ptr<ParticleDescription>> m_particles;
    std::map<std::string, bool> m_reported;
};

}  // namespace rt
