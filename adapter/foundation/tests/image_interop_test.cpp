// TGA files exchanged with encoders and decoders written elsewhere: Pillow and netpbm.
// Each test skips with a message when its tool is not installed (scripts/setup installs
// them).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "VData.h"
#include "VImage.h"
#include "VImageIOTarga.h"
#include "VString.h"
#include "test_support.h"

using namespace VFoundation;

namespace {

// One row of 24-bit pixels is 37 * 3 = 111 bytes, not a multiple of four, so row padding on either
// side would shift the picture.
constexpr int kWidth = 37;  // odd, so that a wrong row length shows
// Differs from the width, so swapped dimensions fail as well; 37 * 23 gives 851 pixels, enough for
// a channel to run through its 256 values.
constexpr int kHeight = 23;

bool Usable(const char* tool) { return tool[0] != '\0' && ::access(tool, X_OK) == 0; }

#define REQUIRE_TOOL(tool, name)                                             \
  if (!Usable(tool)) {                                                       \
    GTEST_FAIL() << name << " is not installed (scripts/setup installs it)"; \
  }

// Only builds the path; the tmp directory must already exist under the root.
std::string TempPath(const std::string& name) { return testsupport::WinRoot() + "/tmp/" + name; }

// Runs a program with an argument vector, standard output into a file, and a deadline.
bool RunTool(const std::vector<std::string>& args, const std::string& stdoutPath = "/dev/null") {
  // The pointers refer to the strings in args, which outlive the call. The list is finished before
  // the fork, and execv needs the closing null pointer.
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t child = ::fork();
  if (child < 0) return false;
  if (child == 0) {
    // Opened in the child, so the redirection never touches the test program's own standard
    // output.
    int out = ::open(stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // _exit leaves without running the parent's exit handlers or flushing its copied stdio buffers
    // a second time. 126 and 127 are both non-zero, so a failed open or execv comes back as false.
    if (out < 0) ::_exit(126);
    ::dup2(out, STDOUT_FILENO);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  int status = 0;
  while (::waitpid(child, &status, WNOHANG) == 0) {
    // WNOHANG makes waitpid return 0 while the child still runs, which is what lets the loop look
    // at the clock. After the kill, the blocking waitpid collects the child so that no zombie
    // stays behind.
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      ADD_FAILURE() << args[0] << " did not finish within 60 s";
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // The exit code has a meaning only after a normal exit, so WIFEXITED comes first; a child ended
  // by a signal counts as a failure.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool Python(const std::string& script, const std::vector<std::string>& args = {}) {
  // With -c, Python sets sys.argv[0] to "-c", so the first entry of args is sys.argv[1] in the
  // script. execv does not search PATH, so the interpreter must be given as a path.
  std::vector<std::string> argv{PIL_PYTHON, "-c", script};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunTool(argv);
}

// Straight colours, not premultiplied. As ints they can be multiplied by alpha, up to 255 * 255,
// without a cast.
struct Rgba {
  int r, g, b, a;
};

// A picture, top row first, as the other tools address it.
using Picture = std::vector<Rgba>;

// Every value of every channel shows up somewhere; alpha covers 0, 255 and between.
Picture TestPicture(bool opaque) {
  Picture picture;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      int i = y * kWidth + x;
      // The test for 5 comes first, so pixel 35 is opaque although 7 divides it too, while pixel 7
      // gets alpha 0. Pixel 1 gets 53.
      int a = opaque ? 255 : (i % 5 == 0 ? 255 : i % 7 == 0 ? 0 : (i * 53) % 256);
      picture.push_back({(i * 7) % 256, (x * 11 + y * 3) % 256, (255 - i) & 0xFF, a});
    }
  }
  return picture;
}

// Three or four bytes per pixel with no row padding, the layout that Image.frombytes and the body
// of a PAM file take.
std::string RawBytes(const Picture& picture, bool alpha) {
  std::string raw;
  for (const Rgba& p : picture) {
    raw.push_back(static_cast<char>(p.r));
    raw.push_back(static_cast<char>(p.g));
    raw.push_back(static_cast<char>(p.b));
    if (alpha) raw.push_back(static_cast<char>(p.a));
  }
  return raw;
}

Picture FromRaw(const std::string& raw, int channels) {
  Picture picture;
  // Bytes at the end that do not fill a pixel are dropped, so callers compare the pixel count to
  // notice a short file.
  for (std::size_t i = 0; i + channels <= raw.size(); i += channels) {
    // Goes through uint8_t because char may be signed: byte 0xFF has to become 255, not -1.
    auto at = [&](std::size_t k) { return static_cast<int>(static_cast<std::uint8_t>(raw[i + k])); };
    picture.push_back({at(0), at(1), at(2), channels == 4 ? at(3) : 255});
  }
  return picture;
}

// Packs as 0xAARRGGBB, the form in which GetPixel's results are compared. Each argument must lie
// in 0 to 255, or it spills into its neighbours.
std::uint32_t Pixel(int r, int g, int b, int a) {
  return static_cast<std::uint32_t>(b) | (static_cast<std::uint32_t>(g) << 8) | (static_cast<std::uint32_t>(r) << 16) |
         (static_cast<std::uint32_t>(a) << 24);
}

// The caller owns the image returned and must release it. A refused file gives null, with the
// half-used image already released here.
VImage* Decode(const std::string& bytes) {
  auto* data = new VData(static_cast<std::uint32_t>(bytes.size()));
  std::memcpy(data->GetBytes(), bytes.data(), bytes.size());
  auto* image = new VImage();
  bool decoded = VImageIOTarga().Decode(data, image);
  data->Release();
  if (decoded) return image;
  image->Release();
  return nullptr;
}

// Memory row 0 is the bottom row of the picture.
void ExpectPicture(const VImage& image, const Picture& picture, bool alpha) {
  ASSERT_EQ(image.GetWidth(), kWidth);
  ASSERT_EQ(image.GetHeight(), kHeight);
  EXPECT_EQ(image.HasAlpha(), alpha);
  int wrong = 0;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const Rgba& p = picture[y * kWidth + x];
      // With alpha, the image holds premultiplied colours, scaled by ">> 8" and not by a division
      // by 255. Pixel (1, 0) is 7, 11, 254 with alpha 53: 371 >> 8 = 1, 583 >> 8 = 2, 13462 >> 8 =
      // 52, so 0x35010234 is expected. Without alpha the top byte must be 0, not 255.
      std::uint32_t expected =
          alpha ? Pixel(p.r * p.a >> 8, p.g * p.a >> 8, p.b * p.a >> 8, p.a) : Pixel(p.r, p.g, p.b, 0);
      std::uint32_t got = image.GetPixel(x, kHeight - 1 - y);
      // Each mismatch is counted but only the first five are printed, so a flipped picture does
      // not flood the log with hundreds of lines.
      if (got != expected && ++wrong <= 5) ADD_FAILURE() << "picture (" << x << ", " << y << "): " << std::hex << got;
    }
  }
  EXPECT_EQ(wrong, 0);
}

// Writes the test picture with Pillow: RGBA or RGB, with the given save options.
constexpr const char* kPillowWriter = R"(
import ast, sys
from PIL import Image
raw, mode, width, height, out, options = sys.argv[1:7]
image = Image.frombytes(mode, (int(width), int(height)), open(raw, "rb").read())
if options == "P":
    image = image.convert("RGB").convert("P")
elif options == "L":
    image = image.convert("L")
kwargs = ast.literal_eval(options) if options.startswith("{") else {}
image.save(out, format="TGA", **kwargs)
)";

// Reads a TGA with Pillow: size, mode, then the pixels top row first.
constexpr const char* kPillowReader = R"(
import sys
from PIL import Image
image = Image.open(sys.argv[1])
image.load()
with open(sys.argv[2], "wb") as out:
    out.write(("%d %d %s\n" % (image.size[0], image.size[1], image.mode)).encode())
    out.write(image.tobytes())
)";

// Returns the bytes of the finished file, or an empty string if the script failed, which callers
// check. The options are "P" or "L" to convert the picture first, or a Python dict literal of save
// arguments, where "{}" means none.
std::string WritePillowFile(const Picture& picture, bool alpha, const std::string& name, const std::string& options) {
  std::string raw = TempPath(name + ".raw");
  testsupport::WriteFile(raw, RawBytes(picture, alpha));
  std::string out = TempPath(name);
  if (!Python(kPillowWriter,
              {raw, alpha ? "RGBA" : "RGB", std::to_string(kWidth), std::to_string(kHeight), out, options}))
    return "";
  return testsupport::ReadFile(out);
}

TEST(ImageInteropTest, ReadsWhatPillowWrites) {
  REQUIRE_TOOL(PIL_PYTHON, "Python 3 with Pillow");
  struct Case {
    const char* name;
    bool alpha;
    const char* options;
  };
  // All five files must decode to the same memory layout, whichever row they store first. An image
  // ID sits between header and pixels, so a decoder that ignored its length would read the text as
  // colours.
  const Case cases[] = {
      {"bottom-left RGBA", true, "{}"},
      {"top-left RGBA", true, "{'orientation': 1}"},
      {"RGBA with an image ID", true, "{'id_section': b'made by Pillow'}"},
      {"RGB", false, "{}"},
      {"top-left RGB", false, "{'orientation': 1}"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A picture without alpha is made opaque, since RGB files have nowhere to keep the value.
    Picture picture = TestPicture(!c.alpha);
    std::string file = WritePillowFile(picture, c.alpha, "pillow" + std::to_string(n++) + ".tga", c.options);
    ASSERT_FALSE(file.empty());
    VImage* image = Decode(file);
    ASSERT_NE(image, nullptr);
    ExpectPicture(*image, picture, c.alpha);
    image->Release();
  }
}

TEST(ImageInteropTest, RefusesPillowFilesItCannotDecode) {
  REQUIRE_TOOL(PIL_PYTHON, "Python 3 with Pillow");
  struct Case {
    const char* name;
    bool alpha;
    const char* options;
  };
  const Case cases[] = {
      {"run-length RGBA", true, "{'compression': 'tga_rle'}"},
      {"run-length RGB", false, "{'compression': 'tga_rle'}"},
      {"colour-mapped", true, "P"},
      {"greyscale", false, "L"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string file =
        WritePillowFile(TestPicture(!c.alpha), c.alpha, "refused" + std::to_string(n++) + ".tga", c.options);
    ASSERT_FALSE(file.empty());
    // 18 bytes of header and 26 of footer. A shorter file would also make the subtraction below
    // wrap around.
    ASSERT_GE(file.size(), 44u);
    // The signature has 17 characters; the explicit length 18 takes in the terminating zero byte,
    // which belongs to it.
    EXPECT_EQ(file.substr(file.size() - 18), std::string("TRUEVISION-XFILE.", 18));  // reaches the type check
    EXPECT_EQ(Decode(file), nullptr);
  }
}

// Decodes a Pillow picture, writes it with our writer, and returns the file and image.
VImage* DecodePillowPicture(const Picture& picture, bool alpha) {
  // Null means that either the script or the decoder failed. The image comes from a plain file
  // with default options, and the caller releases it.
  std::string file = WritePillowFile(picture, alpha, "source.tga", "{}");
  return file.empty() ? nullptr : Decode(file);
}

TEST(ImageInteropTest, PillowReadsWhatWeWrite) {
  REQUIRE_TOOL(PIL_PYTHON, "Python 3 with Pillow");
  for (bool alpha : {true, false}) {
    SCOPED_TRACE(alpha ? "with alpha" : "without alpha");
    Picture picture = TestPicture(!alpha);
    VImage* image = DecodePillowPicture(picture, alpha);
    ASSERT_NE(image, nullptr);
    std::string ours = TempPath("ours.tga");
    ASSERT_TRUE(VImageIOTarga().WriteFile(image, VString(ours.c_str())));
    std::string dump = TempPath("ours.dump");
    ASSERT_TRUE(Python(kPillowReader, {ours, dump}));
    std::string read = testsupport::ReadFile(dump);
    // The first newline ends the text header. Later ones may be pixel bytes of value 10, so the
    // search must not start from the end.
    std::size_t newline = read.find('\n');
    ASSERT_NE(newline, std::string::npos);
    // RGBA is expected in both rounds: the writer stores four channels even for an image without
    // alpha.
    EXPECT_EQ(read.substr(0, newline), std::to_string(kWidth) + " " + std::to_string(kHeight) + " RGBA");
    Picture seen = FromRaw(read.substr(newline + 1), 4);
    ASSERT_EQ(seen.size(), picture.size());
    int wrong = 0;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const Rgba& s = seen[y * kWidth + x];
        std::uint32_t mine = image->GetPixel(x, kHeight - 1 - y);
        bool right;
        if (alpha) {
          // Straight colours that premultiply back to ours. Opaque ones are the originals,
          // but for 1, which the decoder's ">> 8" has already made 0.
          const Rgba& p = picture[y * kWidth + x];
          // An opaque 200 is held as 200 * 255 >> 8 = 199, and the writer must bring it back to
          // 200. Both 0 and 1 are held as 0, so a 1 cannot be recovered.
          auto same = [](int written, int original) { return written == (original == 1 ? 0 : original); };
          // Below full alpha several straight colours fit: at alpha 53, values 5 to 9 all
          // premultiply to 1. So only the premultiplied result is compared there, and the original
          // colour just for opaque pixels.
          right = s.a == p.a && Pixel(s.r * s.a >> 8, s.g * s.a >> 8, s.b * s.a >> 8, s.a) == mine &&
                  (p.a != 255 || (same(s.r, p.r) && same(s.g, p.g) && same(s.b, p.b)));
        } else {
          // The image keeps 0 in the alpha byte, while the file has to say 255, or other programs
          // would show the picture as transparent.
          right = Pixel(s.r, s.g, s.b, 0) == mine && s.a == 255;
        }
        if (!right && ++wrong <= 5) ADD_FAILURE() << "picture (" << x << ", " << y << ")";
      }
    }
    EXPECT_EQ(wrong, 0);
    image->Release();
  }
}

// The pixels of a binary PPM, top row first.
bool ReadPpm(const std::string& bytes, int& width, int& height, Picture& picture) {
  std::istringstream in(bytes);
  std::string magic;
  int maxval = 0;
  in >> magic >> width >> height >> maxval;
  // get() takes the single whitespace byte after maxval. Skipping whitespace with ">>" would also
  // swallow leading pixel bytes such as 10 or 32.
  if (magic != "P6" || maxval != 255 || in.get() == EOF) return false;
  std::string rest(std::istreambuf_iterator<char>(in), {});
  picture = FromRaw(rest, 3);
  // Refuses a body that is cut short or has whole pixels left over.
  return static_cast<int>(picture.size()) == width * height;
}

TEST(ImageInteropTest, NetpbmReadsWhatWeWrite) {
  REQUIRE_TOOL(PIL_PYTHON, "Python 3 with Pillow");
  REQUIRE_TOOL(TGATOPPM, "netpbm's tgatoppm");
  for (bool alpha : {true, false}) {
    SCOPED_TRACE(alpha ? "with alpha" : "without alpha");
    Picture picture = TestPicture(!alpha);
    VImage* image = DecodePillowPicture(picture, alpha);
    ASSERT_NE(image, nullptr);
    std::string ours = TempPath("ours.tga");
    ASSERT_TRUE(VImageIOTarga().WriteFile(image, VString(ours.c_str())));
    std::string ppm = TempPath("ours.ppm");
    ASSERT_TRUE(RunTool({TGATOPPM, ours}, ppm));
    int width = 0, height = 0;
    Picture seen;
    ASSERT_TRUE(ReadPpm(testsupport::ReadFile(ppm), width, height, seen));
    EXPECT_EQ(width, kWidth);
    EXPECT_EQ(height, kHeight);

    // netpbm has no alpha here: it shows the stored straight colours, byte for byte.
    std::string file = testsupport::ReadFile(ours);
    int wrong = 0;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        // 18 header bytes, then four per pixel in the order blue, green, red, alpha, bottom row
        // first. Picture position (2, 0) is in the last stored row: 18 + (22 * 37 + 2) * 4 = 3282.
        const char* stored = file.data() + 18 + ((kHeight - 1 - y) * kWidth + x) * 4;
        const Rgba& s = seen[y * kWidth + x];
        bool right = s.b == static_cast<std::uint8_t>(stored[0]) && s.g == static_cast<std::uint8_t>(stored[1]) &&
                     s.r == static_cast<std::uint8_t>(stored[2]);
        // With alpha, the rounding in the decoder can change the straight colours, so the
        // originals are a fair measure only without it.
        if (!alpha) {
          const Rgba& p = picture[y * kWidth + x];
          right = right && s.r == p.r && s.g == p.g && s.b == p.b;
        }
        if (!right && ++wrong <= 5) ADD_FAILURE() << "picture (" << x << ", " << y << ")";
      }
    }
    EXPECT_EQ(wrong, 0);
    image->Release();
  }
}

std::string Footer() {
  // Two four-byte offsets, to the extension and developer areas of a TGA 2.0 file; zero says that
  // there are none.
  std::string footer(8, '\0');
  footer.append("TRUEVISION-XFILE.", 18);
  return footer;
}

TEST(ImageInteropTest, ReadsWhatNetpbmWritesOnceItCarriesTheFooter) {
  REQUIRE_TOOL(PAMTOTGA, "netpbm's pamtotga");
  for (bool alpha : {true, false}) {
    SCOPED_TRACE(alpha ? "RGB_ALPHA" : "RGB");
    Picture picture = TestPicture(!alpha);
    std::ostringstream pam;
    pam << "P7\nWIDTH " << kWidth << "\nHEIGHT " << kHeight << "\nDEPTH " << (alpha ? 4 : 3)
        << "\nMAXVAL 255\nTUPLTYPE " << (alpha ? "RGB_ALPHA" : "RGB") << "\nENDHDR\n"
        << RawBytes(picture, alpha);
    std::string source = TempPath("source.pam");
    testsupport::WriteFile(source, pam.str());

    std::string raw = TempPath("netpbm.tga");
    ASSERT_TRUE(RunTool({PAMTOTGA, "-rgb", "-norle", source}, raw));
    std::string file = testsupport::ReadFile(raw);
    ASSERT_GE(file.size(), 18u);
    EXPECT_EQ(file[2], 2);  // uncompressed true colour
    // netpbm writes version 1 files, which have no footer: refused as they are.
    EXPECT_EQ(Decode(file), nullptr);
    // The same bytes plus the footer, so the footer alone turns the refusal above into a decoded
    // picture.
    VImage* image = Decode(file + Footer());
    ASSERT_NE(image, nullptr);
    ExpectPicture(*image, picture, alpha);
    image->Release();

    // Its default is run-length coding, refused even with the footer.
    std::string rle = TempPath("netpbm_rle.tga");
    ASSERT_TRUE(RunTool({PAMTOTGA, "-rgb", source}, rle));
    std::string coded = testsupport::ReadFile(rle);
    ASSERT_GE(coded.size(), 18u);
    // Type 10 is run-length true colour. Checking it shows that the refusal below meets coded data
    // and not a plain file.
    EXPECT_EQ(coded[2], 10);
    EXPECT_EQ(Decode(coded + Footer()), nullptr);
  }
}

}  // namespace
