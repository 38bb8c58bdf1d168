// morvane-iconpng: writes a picture resource (an icon or an archived bitmap)
// of an executable or of compiled resource data as a PNG file, enlarged by a
// whole number with each pixel a square block.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "PngWriter.h"
#include "ResourcePicture.h"
#include "Resources.h"

namespace {

const char kUsage[] =
    "Usage: morvane-iconpng [--background R,G,B] FILE TYPE NAME SCALE OUTPUT.png\n"
    "\n"
    "Writes the picture resource of type TYPE (four characters such as ICON, or\n"
    "'ICON') named NAME in FILE (an executable or compiled resource data) to\n"
    "OUTPUT.png, SCALE (1 to 64) times its size. Transparent pixels stay\n"
    "transparent, or take the colour given with --background.\n";

int Usage() {
  std::fputs(kUsage, stderr);
  return 2;
}

// Packs the four bytes with the first one highest: ICON becomes 0x49434F4E. Quotes are stripped
// only when the text is six characters long with one at each end, as a shell may pass them on or
// remove them.
bool ParseType(std::string text, type_code* type) {
  if (text.size() == 6 && text.front() == '\'' && text.back() == '\'')
    text = text.substr(1, 4);
  if (text.size() != 4)
    return false;
  *type = 0;
  for (char c : text)
    *type = *type << 8 | static_cast<uint8>(c);
  return true;
}

// Accepts the text only if strtol used all of it: "4x" stops at the x and "" moves nowhere, and
// both fail. The value is written even on failure, so callers must look at the result first.
bool ParseNumber(const char* text, long low, long high, long* value) {
  char* end = nullptr;
  // strtol sets errno on overflow but does not clear it on success, so an older error would
  // otherwise count against this number.
  errno = 0;
  *value = std::strtol(text, &end, 10);
  return errno == 0 && end != text && *end == '\0' && *value >= low && *value <= high;
}

bool ParseColor(const char* text, rgb_color* color) {
  int r, g, b, used = 0;
  // The %n is not counted in sscanf's result and is reached only after the third number, so used
  // is looked at only when the result is 3. For "1,2,3x" it is 5, and the x found there refuses
  // the text.
  if (std::sscanf(text, "%d,%d,%d%n", &r, &g, &b, &used) != 3 || text[used] != '\0')
    return false;
  if (r < 0 || r > 255 || g < 0 || g > 255 || b < 0 || b > 255)
    return false;
  *color = make_color(static_cast<uint8>(r), static_cast<uint8>(g), static_cast<uint8>(b));
  return true;
}

}  // namespace

// Exit status 2 stands for a wrong command line, 1 for a resource that cannot be read or used or a
// file that cannot be written, 0 for success or help. The arguments are all checked before the
// input file is opened.
int main(int argc, char** argv) {
  // Index of FILE in argv; the other four arguments are found relative to it, so the option merely
  // moves it from 1 to 3.
  int first = 1;
  rgb_color background{};
  bool hasBackground = false;
  if (argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  // The option is known only in first place. Without a value after it, it falls through to the
  // count below and ends in the usage text.
  if (argc > 2 && std::strcmp(argv[1], "--background") == 0) {
    if (!ParseColor(argv[2], &background)) {
      std::fprintf(stderr, "morvane-iconpng: \"%s\" is not a colour R,G,B (0-255 each)\n", argv[2]);
      return 2;
    }
    hasBackground = true;
    first = 3;
  }
  if (argc - first != 5)
    return Usage();
  const char* file = argv[first];
  const char* name = argv[first + 2];
  const char* output = argv[first + 4];
  type_code type = 0;
  long scale = 0;
  if (!ParseType(argv[first + 1], &type)) {
    std::fprintf(stderr, "morvane-iconpng: \"%s\" is not a four-character type\n", argv[first + 1]);
    return 2;
  }
  if (!ParseNumber(argv[first + 3], 1, ResourcePicture::kMaxScale, &scale)) {
    std::fprintf(stderr, "morvane-iconpng: the scale \"%s\" is not a number from 1 to %d\n",
                 argv[first + 3], static_cast<int>(ResourcePicture::kMaxScale));
    return 2;
  }

  // Has to outlive picture.SetTo, since the loaded data belongs to it; the picture then keeps its
  // own copy.
  BResources resources;
  status_t status = resources.SetTo(file);
  if (status != B_OK) {
    std::fprintf(stderr, "morvane-iconpng: cannot read the resources of %s: %s\n", file,
                 StatusText(status));
    return 1;
  }
  size_t size = 0;
  const void* data = resources.LoadResource(type, name, &size);
  if (data == nullptr) {
    std::fprintf(stderr, "morvane-iconpng: %s has no resource of type %s named \"%s\"\n", file,
                 argv[first + 1], name);
    return 1;
  }
  ResourcePicture picture;
  if (picture.SetTo(data, size) != B_OK) {
    std::fprintf(stderr, "morvane-iconpng: \"%s\" in %s: %s\n", name, file,
                 picture.Error().c_str());
    return 1;
  }
  int32 s = static_cast<int32>(scale);
  // A null background keeps the transparent pixels at alpha 0.
  std::vector<uint32> pixels = picture.Render(s, hasBackground ? &background : nullptr);
  // Cannot overflow: a side is at most 1024 * 64 = 65536 pixels, so a row of four-byte pixels is
  // at most 262144 bytes.
  int32 width = picture.Width() * s, height = picture.Height() * s;
  status = PngWriter::WriteWithAlpha(output, pixels.data(), width, height, width * 4);
  if (status != B_OK) {
    std::fprintf(stderr, "morvane-iconpng: cannot write %s: %s\n", output, StatusText(status));
    return 1;
  }
  return 0;
}
