/*
 * Opens a sound file through libsndfile and delivers its samples as separate float channels.
 * Opening turns away folders, empty files, implausible headers and files cut short, each with a
 * message for the user. Reading then continues from where the last call stopped, through an
 * interleaved buffer that is kept between calls.
 */
#include "SoundFileReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "FileBytes.h"

namespace vsthost {

namespace {

constexpr std::size_t kMaxChannels = 256;

// libsndfile reads what a cut-off file still holds and only notes it in its log
// ("data : 16384 (should be 15384)"): the reason to refuse such a file, or nothing.
std::string CutShort(SNDFILE* sound, const std::string& path) {
  char log[4096] = {};
  sf_command(sound, SFC_GET_LOG_INFO, log, sizeof log);
  for (const char* line = std::strstr(log, "data : "); line; line = std::strstr(line + 1, "data : ")) {
    const char* end = std::strchr(line, '\n');
    const std::string text(line, end ? end : line + std::strlen(line));
    // In the log line the first number is what the header announces and the one after "should be"
    // is what the file holds, so the example above reads as 15384 of the 16384 bytes.
    const std::size_t should = text.find("(should be ");
    if (should == std::string::npos) continue;
    return path + ": the data chunk is cut short: it holds " + text.substr(should + 11, text.find(')') - should - 11) +
           " of the " + text.substr(7, text.find(' ', 7) - 7) + " bytes its header announces";
  }
  return {};
}

}  // namespace

SoundFileReader::~SoundFileReader() {
  if (sound_) sf_close(sound_);
}

bool SoundFileReader::open(const std::string& path, std::string& error) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = FileReadProblem(path, errno);
    return false;
  }
  struct stat status {};
  // Caught before libsndfile sees the file, so the message names the real cause instead of an
  // unknown format.
  if (::fstat(fd, &status) == 0 && (S_ISDIR(status.st_mode) || status.st_size == 0)) {
    ::close(fd);
    error = S_ISDIR(status.st_mode) ? FileReadProblem(path, EISDIR) : path + ": the file is empty";
    return false;
  }
  SF_INFO info{};
  // The descriptor is libsndfile's from here: it closes it, on failure too.
  sound_ = sf_open_fd(fd, SFM_READ, &info, SF_TRUE);
  if (!sound_) {
    // With no handle to ask, a null argument fetches the error of the failed open.
    error = path + " is not a sound file libsndfile reads (" + sf_strerror(nullptr) + ")";
    return false;
  }
  if (info.channels <= 0 || static_cast<std::size_t>(info.channels) > kMaxChannels || info.samplerate <= 0) {
    error = path + ": the file names " + std::to_string(info.channels) + " channels at " +
            std::to_string(info.samplerate) + " Hz";
    return false;
  }
  if (std::string cut = CutShort(sound_, path); !cut.empty()) {
    error = cut;
    return false;
  }
  fileChannels_ = static_cast<std::size_t>(info.channels);
  rate_ = info.samplerate;
  frames_ = info.frames > 0 ? static_cast<std::size_t>(info.frames) : 0;
  return true;
}

std::size_t SoundFileReader::read(const std::vector<float*>& planar, std::size_t frames) {
  if (!sound_ || frames == 0) return 0;
  // Sized once for the largest piece: a steady run allocates nothing here.
  if (interleaved_.size() < frames * fileChannels_) interleaved_.resize(frames * fileChannels_);
  const sf_count_t got = sf_readf_float(sound_, interleaved_.data(), static_cast<sf_count_t>(frames));
  if (got <= 0) return 0;
  const auto count = static_cast<std::size_t>(got);
  for (std::size_t c = 0; c < planar.size(); ++c) {
    // With spreading on, a mono file's one channel feeds every requested channel. Otherwise
    // channels beyond the file's are skipped and their buffers keep what they held.
    const std::size_t from = spread_ > 0 && fileChannels_ == 1 ? 0 : c;
    if (from >= fileChannels_) continue;
    // Samples lie frame by frame: in a stereo file, channel 1 of frame 3 is at 3 * 2 + 1 = 7.
    for (std::size_t f = 0; f < count; ++f) planar[c][f] = interleaved_[f * fileChannels_ + from];
  }
  return count;
}

}  // namespace vsthost
