#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/resources/AssetSource.h"

namespace rt {

// Whether a sound file holds something every host can play: a PCM or float WAV with at least one
// sample frame, an MPEG audio stream whose first frame is whole (after any ID3 tag), or an Ogg
// stream (Vorbis, Opus or FLAC) that goes on past its first page. Empty when it does; otherwise
// what is wrong, for the missing-asset report. Only the start of the file is read, as far as the
// first sound data.
std::string soundProblem(const AssetSource& files, const std::string& path);

// The same for the first bytes of a file, `whole` when they are all of it. Sets `need` (and
// gives "") when more of the file must be read to tell.
std::string soundProblemIn(const std::vector<std::uint8_t>& bytes, bool whole, std::size_t& need);

}  // namespace rt
