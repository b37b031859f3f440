#pragma once
// A Qtractor session file (.qtr): a stereo audio track playing a clip from the start of the
// timeline through one Quorvin FX, whose state is the bank chunk given (Qtractor keeps a VST
// plug-in's chunk as the config "chunk": qCompress'd, then base64), with the plug-in's latency
// compensated; and, when given, a track playing another clip with no plug-in.
#include <string>
#include <vector>

namespace qtractortest {

struct QtractorSessionPlan {
  std::string name;
  std::string folder;  // the session's folder, holding the clip's file
  int sampleRate = 48000;
  std::string clipFile;  // a file in the folder
  long clipFrames = 0;
  std::string effect;  // the plug-in module's path
  std::vector<unsigned char> effectChunk;
  // A file in the folder for a track with no plug-in ("Dry"); none when empty.
  std::string dryClipFile;
};

std::string QtractorSessionXml(const QtractorSessionPlan& plan);

// `bytes` as Qtractor keeps a plug-in's chunk.
std::string QtractorChunkText(const std::vector<unsigned char>& bytes);

}  // namespace qtractortest
