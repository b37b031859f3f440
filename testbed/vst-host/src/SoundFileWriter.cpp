/*
 * Writes separate float channels to a sound file whose container follows from the path's
 * extension. A check that creates nothing can be run on its own and also runs at the start of
 * opening, so a refused request leaves an existing file untouched. Writes interleave into a buffer
 * kept between calls, and closing reports the last failure.
 */
#include "SoundFileWriter.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "SoundFileKind.h"

namespace vsthost {

namespace {

// What stands in the way of creating or replacing `path`, or nothing.
std::string FolderProblem(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) return "it is a folder";
    if (::access(path.c_str(), W_OK) != 0) return "it is not writable (permission denied)";
    return {};
  }
  // The file does not exist yet, so its folder decides: "out.wav" gives ".", "/out.wav" gives "/"
  // and "/tmp/out.wav" gives "/tmp".
  const std::size_t slash = path.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  if (::stat(folder.c_str(), &info) != 0) return "there is no folder " + folder;
  if (!S_ISDIR(info.st_mode)) return folder + " is not a folder";
  // Creating an entry in a folder takes search permission as well as write permission.
  if (::access(folder.c_str(), W_OK | X_OK) != 0) return "the folder " + folder + " is not writable";
  return {};
}

}  // namespace

SoundFileWriter::~SoundFileWriter() {
  // A destructor cannot report a failure, so a caller who needs to know whether the file was
  // finished calls close itself.
  std::string ignored;
  close(ignored);
}

bool SoundFileWriter::check(const std::string& path, int channels, int rate, WavFormat format, std::string& error) {
  const SoundFileKind kind(path);
  std::string why = FolderProblem(path);
  if (why.empty() && !kind.holds(format)) {
    why = std::string("a ") + kind.name() + " file holds no " + SoundFileKind::formatName(format) + " samples (" +
          kind.formatsHeld() + ")";
  }
  // The format alone has passed by now; this asks again with the real channel count and rate,
  // which the container may still refuse.
  if (why.empty()) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = kind.formatWord(format);
    if (!sf_format_check(&info))
      why = std::string("a ") + kind.name() + " file does not hold " + std::to_string(channels) + " channels of " +
            SoundFileKind::formatName(format) + " samples at " + std::to_string(rate) + " Hz";
  }
  if (why.empty()) return true;
  error = "cannot write " + path + ": " + why;
  return false;
}

bool SoundFileWriter::open(const std::string& path, int channels, int rate, WavFormat format, std::string& error) {
  if (!check(path, channels, rate, format, error)) return false;
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = channels;
  info.format = SoundFileKind(path).formatWord(format);
  sound_ = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!sound_) {
    error = "cannot write " + path + ": " + sf_strerror(nullptr);
    return false;
  }
  // Samples beyond full scale are clipped when converted to integers; without this they could wrap
  // round to the opposite sign.
  sf_command(sound_, SFC_SET_CLIPPING, nullptr, SF_TRUE);
  path_ = path;
  channels_ = static_cast<std::size_t>(channels);
  written_ = 0;
  return true;
}

bool SoundFileWriter::write(const std::vector<const float*>& planar, std::size_t frames, std::string& error) {
  if (!sound_ || frames == 0) return sound_ != nullptr;
  // Sized once for the largest piece: a steady run allocates nothing here.
  if (interleaved_.size() < frames * channels_) interleaved_.resize(frames * channels_);
  for (std::size_t c = 0; c < channels_; ++c) {
    // A channel that is absent or null is written as silence, so the file keeps its channel count.
    const float* from = c < planar.size() ? planar[c] : nullptr;
    for (std::size_t f = 0; f < frames; ++f) interleaved_[f * channels_ + c] = from ? from[f] : 0.0f;
  }
  const sf_count_t wrote = sf_writef_float(sound_, interleaved_.data(), static_cast<sf_count_t>(frames));
  // Frames of a partial write count too, although the call then fails.
  if (wrote > 0) written_ += static_cast<std::size_t>(wrote);
  if (wrote == static_cast<sf_count_t>(frames)) return true;
  error = "cannot write " + path_ + ": " + sf_strerror(sound_);
  return false;
}

bool SoundFileWriter::close(std::string& error) {
  if (!sound_) return true;
  // The error text is taken first because the handle is gone after sf_close.
  const std::string why = sf_strerror(sound_);
  const bool closed = sf_close(sound_) == 0;
  sound_ = nullptr;
  if (closed) return true;
  error = "cannot write " + path_ + ": " + why;
  return false;
}

}  // namespace vsthost
