// The vocabulary of AT-SPI 2, the desktop's accessibility protocol over
// D-Bus, and the translation of the kit's access types into it: roles,
// states, object paths, text offsets and text units. Internal to kit/access;
// nothing here touches a bus, so all of it can be checked on its own.
#ifndef KIT_ACCESS_ATSPIDEFS_H
#define KIT_ACCESS_ATSPIDEFS_H

#include <string>
#include <vector>

#include "Accessible.h"

typedef struct _GDBusNodeInfo GDBusNodeInfo;

namespace atspi {

// Where every object of the application lives: the application itself is
// kRoot, a node of a window "n<window>_<view>_<part>_<generation>" under
// kPathPrefix, the window being the AccessId of its top view.
extern const char kPathPrefix[];  // "/org/a11y/atspi/accessible/"
extern const char kRoot[];        // kPathPrefix + "root"
extern const char kNullPath[];    // no object
extern const char kCachePath[];
// The registry: where applications embed themselves, the desktop's root.
extern const char kRegistryName[];

// The interfaces, and the errors answered.
extern const char kAccessible[];
extern const char kApplication[];
extern const char kComponent[];
extern const char kText[];
extern const char kEditableText[];
extern const char kAction[];
extern const char kSelection[];
extern const char kValue[];
extern const char kCache[];
extern const char kUnknownObject[];
extern const char kUnknownInterface[];
extern const char kUnknownMethod[];
extern const char kFailed[];

struct NodeName {
  bool root = false;
  int32 window = 0;
  int32 view = 0;
  int32 part = 0;
  uint32 generation = 0;

  bool operator==(const NodeName& o) const {
    return root == o.root && window == o.window && view == o.view && part == o.part &&
           generation == o.generation;
  }
};

std::string PathOf(const NodeName& name);
// False for a path that names no node of ours.
bool ParsePath(const char* path, NodeName* name);
// The name of a node of a locked window: parts carry the view's generation.
NodeName NameOf(const BWindow* window, access_node node);

// Protocol numbers.
uint32 RoleNumber(access_role role);
const char* RoleName(access_role role);
constexpr uint32 kApplicationRole = 75;
// The two 32-bit words of a state set.
void StateWords(uint32 states, uint32 words[2]);
// The name a StateChanged event gives one state bit; null for none.
const char* StateName(uint32 state);
constexpr uint32 kLabelFor = 1;
constexpr uint32 kLabelledBy = 2;

// Coordinates of Component and Text: the screen's, the window's or the
// parent's.
enum CoordType : uint32 { kScreen = 0, kWindow = 1, kParent = 2 };

// The interface descriptions served, parsed once.
GDBusNodeInfo* Interfaces();

// Text offsets: AT-SPI counts characters, the kit bytes of UTF-8.
class TextOffsets {
 public:
  explicit TextOffsets(const std::string& text);
  int32 Characters() const { return static_cast<int32>(fStarts.size()) - 1; }
  // Clamped to the text.
  int32 ByteAt(int32 character) const;
  int32 CharacterAt(int32 byte) const;
  // The characters [start, end) of the text; end < 0 means to the end.
  std::string Slice(int32 start, int32 end) const;
  // The code point at that character, 0 out of range.
  int32 CodePointAt(int32 character) const;

 private:
  std::string fText;
  std::vector<int32> fStarts;  // byte start of each character, then the size
};

// Units of text, as the protocol's boundary types and granularities name
// them: characters, words (from one word's start to the next's) and lines
// (each with its line feed).
enum class TextUnit { kCharacter, kWord, kLine };
struct TextSpan {
  int32 start = 0;
  int32 end = 0;
};
// For GetTextAtOffset and its kin (boundary types: 0 character, 1 and 2
// words, 3 and 4 sentences, 5 and 6 lines).
TextUnit UnitOfBoundary(uint32 boundary);
// For GetStringAtOffset (granularities: 0 character, 1 word, 2 sentence,
// 3 line, 4 paragraph).
TextUnit UnitOfGranularity(uint32 granularity);
// The spans of the unit that cover the text, in characters, in order.
std::vector<TextSpan> Spans(const std::string& text, TextUnit unit);
// The span at a character offset (the last at the end), and the one
// before or after it; {0, 0} when there is none.
TextSpan SpanAt(const std::vector<TextSpan>& spans, int32 offset, int step);

}  // namespace atspi

#endif
