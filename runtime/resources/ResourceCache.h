#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "runtime/render/RenderList.h"
#include "runtime/render/Texture.h"
#include "runtime/resources/AssetFiles.h"
#include "runtime/resources/AssetSource.h"
#include "runtime/resources/BitmapFont.h"
#include "runtime/resources/DecodeAhead.h"
#include "runtime/resources/ParticleDescription.h"
#include "runtime/resources/SpriteFrame.h"
#include "runtime/services/Log.h"

namespace rt {

// Owns every picture, atlas frame, font and particle description loaded, for the life of the
// process: the pointers it hands out never dangle. A missing or broken file is reported once per
// path (one logged error naming it, one call of the missing-asset handler) and replaced by
// something visible, so the game goes on.
//
// The decoded pixels of a picture are another matter: five levels of full-screen pictures do not
// fit in a browser tab or a small phone. When a scene enters, releaseUnused() drops the pixels of
// every picture loaded from a file that the new scene does not use and that was not asked for
// since the previous scene entered. The Texture itself stays (its size too), so every pointer
// stays valid; makeResident() decodes the pixels again before anything draws them.
class ResourceCache {
public:
    ResourceCache(std::shared_ptr<const AssetSource> files, Log& log);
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

    // Whether a sound the game is about to play is there and holds sound every host can play (see
    // rt::soundProblem); one that does not is reported like a missing picture (hosts play sounds
    // themselves, so this is how a missing sound reaches the event log on every host). Each path is
    // read once.
    bool checkSound(const std::string& path);
    // Looks at every sound file under `folder` now (at launch, say) rather than in the frame that
    // first plays it, where opening a file took up to a twelfth of a frame's work budget. Nothing
    // is reported here: a broken sound is still reported when first played. A source that cannot
    // list its folders leaves every check to the first play.
    void checkSoundsAhead(const std::string& folder);

    // Releases the pixels no scene uses any more (see above), calling the release handler with
    // each texture's id so renderers can drop their own copies. Under a keep budget only as many
    // go as bring the decoded bytes down to it, the longest unasked first, so that a scene
    // entered again (the level map, a retried game) finds its pictures decoded.
    void releaseUnused(const std::unordered_set<const Texture*>& inUse);
    // 0 (the default) releases everything unused: the choice for small devices.
    void setKeepDecodedBytes(std::size_t bytes) { m_keepDecodedBytes = bytes; }
    // The most decoded pixels held at once (0, the default: no limit): three quarters for the
    // cache's pictures, a quarter for results decoded ahead. A picture whose header claims more
    // than the cache's share has left is not decoded: it is a missing asset, shown as the
    // placeholder (the same ones whether a worker decoded it ahead or not), and a picture too
    // large for the share decoded ahead is left to be decoded when asked. A released picture
    // decoded again for drawing is not refused: it was held before. The placeholders of refused
    // pictures (64 x 64 each, one a path) are not decodes and are not refused either.
    void setDecodedBudget(std::size_t bytes) { m_bytes->setBudget(bytes); }
    // With threads, the first picture asked for from a top-level folder (a scene's own) has the
    // folder's other pictures decoded ahead on that many workers; 0 (the default) decodes each
    // when asked, for hosts without threads.
    void setDecodeThreads(int threads);
    // Has the workers decode these pictures (files ending in ".png", or every picture under a
    // folder) unless they are decoded or queued already: what a scene shows late and what the
    // next scene shows. Without workers it does nothing. Only the asking thread ever reports or
    // uses a result, so nothing anyone sees changes.
    void decodeAhead(const std::vector<std::string>& pictures);
    // Decodes again any released picture the list draws. Allocates only when it has to decode.
    void makeResident(const RenderList& list);
    void setReleaseHandler(std::function<void(std::uint64_t textureId)> handler);
    // Bytes of decoded pixels the cache's pictures hold now (what the keep budget counts), and
    // the most held at once since the cache was made, results decoded ahead and not yet taken
    // included.
    std::size_t decodedBytes() const { return m_decodedBytes; }
    std::size_t peakDecodedBytes() const { return m_bytes->peak(); }

    const AssetSource& files() const { return *m_files; }

    // The placeholder's picture: magenta and black checks inside a white border.
    static Image placeholderImage();
    static Image softDotImage();

private:
    // A picture loaded from a file: the only kind whose pixels can be released and read again.
    struct FileTexture {
        std::unique_ptr<Texture> texture;
        unsigned lastAsked = 0;  // the epoch of the last texture() call for its path
        unsigned lastUsed = 0;   // the last epoch it was asked for or a scene held it
        bool pinned = false;     // font pages: labels keep no reachable pointer to them
    };

    Texture* addTexture(const std::string& path, Image image, bool placeholder);
    void reportMissing(const std::string& path, const std::string& reason);
    // `budgeted`: refused past the decoded budget (everything but a released picture again).
    bool decode(const std::string& path, Image& image, std::string& error, bool budgeted);
    // Why a picture of that size does not fit in the budget now; empty when it does.
    std::string overBudget(std::uint32_t width, std::uint32_t height) const;
    void decodeFolderAhead(const std::string& path);
    std::string soundProblem(const std::string& path) const;
    void countDecoded(const Image& image);
    void reload(Texture& texture);

    std::shared_ptr<const AssetSource> m_files;
    Log& m_log;
    std::function<void(const std::string&)> m_missingAssetHandler;
    std::map<std::string, bool> m_soundsChecked;       // path -> usable, reported if not
    std::map<std::string, std::string> m_soundsAhead;  // path -> what is wrong, "" if nothing
    std::function<void(std::uint64_t)> m_releaseHandler;
    std::map<std::string, FileTexture> m_textures;
    std::unordered_map<const Texture*, Texture*> m_released;  // released -> the same, writable
    unsigned m_epoch = 1;
    std::size_t m_decodedBytes = 0;
    std::shared_ptr<DecodedBytes> m_bytes = std::make_shared<DecodedBytes>();
    std::size_t m_keepDecodedBytes = 0;
    std::unique_ptr<DecodeAhead> m_ahead;
    std::unordered_map<std::string, unsigned> m_foldersAhead;  // folder -> epoch it was queued in
    std::vector<std::unique_ptr<Texture>> m_ownedTextures;     // built-in and embedded pictures
    const Texture* m_solidWhite = nullptr;
    const Texture* m_softDot = nullptr;
    std::map<std::string, std::string> m_atlases;  // path -> its sheet's path, empty if broken
    std::map<std::string, std::unique_ptr<SpriteFrame>> m_frames;
    std::vector<std::unique_ptr<SpriteFrame>>
        m_replacedFrames;  // kept alive for sprites using them
    std::map<std::string, std::unique_ptr<BitmapFont>> m_fonts;
    std::map<std::string, std::unique_ptr<ParticleDescription>> m_particles;
    std::map<std::string, bool> m_reported;
};

}  // namespace rt
