// The resource definition language.
//
// A definition is a text file read line by line. Blank lines and lines whose
// first non-blank character is '#' are skipped, except inside a picture or
// version block. Each resource starts with a line
//
//   resource TYPE ID "NAME" KIND [VALUES]
//
// TYPE is a four-character code in single quotes ('BBMP') or a number; ID is
// a 32-bit integer; NAME is a quoted text of at most 255 bytes ("" for none).
// No two resources may share a type and an id. Numbers are decimal or 0x
// hexadecimal, with an optional '-'. In quoted texts \n, \t, \" and \\ stand
// for a line feed, a tab, a quote and a backslash; any other backslash is an
// error. The KINDs:
//
//   string "TEXT"        the text's bytes and a NUL
//   int32 N N ...        32-bit little-endian integers (-2147483648..4294967295)
//   file "PATH"          a file's bytes; PATH is relative to the definition
//   picture SIDE         SIDE 32 or 16: SIDE*SIDE palette indices (B_CMAP8),
//                        rows top to bottom, given by the block below
//   bitmap SIDE          the same picture as an archived bitmap (a flattened
//                        message with "class", "_frame", "_cspace",
//                        "_bmflags", "_rowbytes" and "_data")
//   png "PATH"           a PNG file's pixels as an archived B_RGBA32 bitmap of its
//                        size (at most 1024 x 1024), alpha kept; PATH as for file
//   version              a version record (680 bytes), given by the block below
//
// A picture or bitmap block follows on the next lines and ends with "end":
//
//   legend C N [C N ...]   maps the single character C to palette index N
//                          (0..255; 255 is transparent); may be repeated
//   ROW                    SIDE characters, each one from the legend
//
// exactly SIDE rows. A version block holds, one per line and in any order,
// "major N", "middle N", "minor N", "variety N", "internal N" (missing ones
// are 0), "short "TEXT"" (at most 63 bytes) and "long "TEXT"" (at most 255),
// then "end". The record is two 340-byte records, the second all zeros; each
// is five 32-bit little-endian integers (major, middle, minor, variety,
// internal), the short text in 64 bytes and the long text in 256, NUL-padded.
//
// Every error names the definition file and the line it was found on.
#include "ResourceDefinition.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "TypeConstants.h"

using kit_storage::ResourceItem;

namespace {

constexpr size_t kMaxFileResource = 16 * 1024 * 1024;
constexpr size_t kVersionRecord = 340;

struct Token {
  enum Kind { Word, Quoted, Type } kind = Word;
  std::string text;
};

class LineError : public std::exception {
 public:
  explicit LineError(std::string what) : fWhat(std::move(what)) {}
  const char* what() const noexcept override { return fWhat.c_str(); }

 private:
  std::string fWhat;
};

[[noreturn]] void Fail(const std::string& what) { throw LineError(what); }

std::vector<Token> Tokenize(const std::string& line) {
  std::vector<Token> tokens;
  size_t i = 0;
  while (i < line.size()) {
    char c = line[i];
    if (std::isspace(static_cast<unsigned char>(c))) {
      i++;
    } else if (c == '"') {
      Token t{Token::Quoted, {}};
      for (i++;; i++) {
        if (i >= line.size())
          Fail("unterminated text");
        char d = line[i];
        if (d == '"')
          break;
        if (d == '\\') {
          if (++i >= line.size())
            Fail("unterminated text");
          switch (line[i]) {
            case 'n':
              t.text += '\n';
              break;
            case 't':
              t.text += '\t';
              break;
            case '"':
              t.text += '"';
              break;
            case '\\':
              t.text += '\\';
              break;
            default:
              Fail(std::string("unknown escape \\") + line[i] + " in a text");
          }
        } else {
          t.text += d;
        }
      }
      i++;
      tokens.push_back(t);
    } else if (c == '\'') {
      size_t close = line.find('\'', i + 1);
      if (close == std::string::npos)
        Fail("unterminated type code");
      tokens.push_back({Token::Type, line.substr(i + 1, close - i - 1)});
      i = close + 1;
    } else {
      size_t j = i;
      while (j < line.size() && !std::isspace(static_cast<unsigned char>(line[j])))
        j++;
      tokens.push_back({Token::Word, line.substr(i, j - i)});
      i = j;
    }
  }
  return tokens;
}

int64 ParseNumber(const Token& t, int64 low, int64 high, const char* what) {
  if (t.kind != Token::Word || t.text.empty())
    Fail(std::string("expected ") + what);
  std::string digits = t.text;
  bool negative = digits[0] == '-';
  if (negative)
    digits.erase(0, 1);
  int base = 10;
  if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
    base = 16;
    digits.erase(0, 2);
  }
  bool valid = !digits.empty() && digits.size() <= 16;
  for (char c : digits)
    valid = valid && (base == 16 ? std::isxdigit(static_cast<unsigned char>(c))
                                 : std::isdigit(static_cast<unsigned char>(c)));
  if (!valid)
    Fail(std::string("expected ") + what + ", found \"" + t.text + "\"");
  errno = 0;
  unsigned long long magnitude = std::strtoull(digits.c_str(), nullptr, base);
  if (errno != 0 || magnitude > static_cast<unsigned long long>(INT64_MAX))
    Fail(std::string(what) + " " + t.text + " is out of range");
  int64 v = negative ? -static_cast<int64>(magnitude) : static_cast<int64>(magnitude);
  if (v < low || v > high)
    Fail(std::string(what) + " " + t.text + " is out of range " + std::to_string(low) + ".." +
         std::to_string(high));
  return v;
}

type_code ParseType(const Token& t) {
  if (t.kind == Token::Type) {
    if (t.text.size() != 4)
      Fail("a type code has four characters: '" + t.text + "'");
    type_code code = 0;
    for (char c : t.text)
      code = code << 8 | static_cast<uint8>(c);
    return code;
  }
  if (t.kind != Token::Word || t.text.empty() ||
      !std::isdigit(static_cast<unsigned char>(t.text[0])))
    Fail("expected a type code in single quotes ('BBMP') or a number, found \"" + t.text + "\"");
  return static_cast<type_code>(ParseNumber(t, 0, UINT32_MAX, "a type code"));
}

const std::string& Quoted(const Token& t, const char* what) {
  if (t.kind != Token::Quoted)
    Fail(std::string("expected ") + what + " in double quotes");
  return t.text;
}

void PutLE32(std::vector<uint8>* out, uint32 v) {
  for (int i = 0; i < 4; i++)
    out->push_back(static_cast<uint8>(v >> (8 * i)));
}

void PutText(std::vector<uint8>* out, const std::string& text, size_t field) {
  out->insert(out->end(), text.begin(), text.end());
  out->insert(out->end(), field - text.size(), 0);
}

struct Block {
  enum Kind { None, Picture, Bitmap, Version } kind = None;
  size_t startLine = 0;
  int side = 0;
  std::map<char, uint8> legend;
  std::vector<uint8> pixels;
  int rows = 0;
  uint32 numbers[5] = {};
  std::set<std::string> seen;
  std::string shortText, longText;
};

// One "field value" line of a version block.
void ReadVersionField(const std::vector<Token>& tokens, Block* block) {
  static const char* const kNumbers[] = {"major", "middle", "minor", "variety", "internal"};
  if (tokens.size() != 2 || tokens[0].kind != Token::Word)
    Fail("expected a version field and one value, or \"end\"");
  const std::string& key = tokens[0].text;
  if (!block->seen.insert(key).second)
    Fail("\"" + key + "\" is given twice");
  for (int k = 0; k < 5; k++) {
    if (key == kNumbers[k]) {
      block->numbers[k] = static_cast<uint32>(ParseNumber(tokens[1], 0, UINT32_MAX, "a number"));
      return;
    }
  }
  if (key != "short" && key != "long")
    Fail("unknown version field \"" + key + "\"");
  const std::string& value = Quoted(tokens[1], "the text");
  size_t limit = key == "short" ? 63 : 255;
  if (value.size() > limit)
    Fail("the " + key + " text is longer than " + std::to_string(limit) + " bytes");
  (key == "short" ? block->shortText : block->longText) = value;
}

// One line of a picture block; true once its "end" has filled `item`.
bool ReadPictureLine(const std::string& line, Block* block, ResourceItem* item) {
  std::vector<std::string> words;
  std::istringstream split(line);
  for (std::string w; split >> w;)
    words.push_back(w);
  if (words.size() == 1 && words[0] == "end") {
    if (block->rows != block->side)
      Fail("the picture has " + std::to_string(block->rows) + " rows, not " +
           std::to_string(block->side));
    if (block->kind == Block::Picture) {
      item->data = block->pixels;
    } else {
      item->data = ArchiveBitmap(block->pixels, block->side);
      if (item->data.empty())
        Fail("the archived bitmap cannot be built");
    }
    return true;
  }
  if (words[0] == "legend") {
    if (words.size() < 3 || words.size() % 2 != 1)
      Fail("expected: legend CHARACTER INDEX [CHARACTER INDEX ...]");
    for (size_t k = 1; k < words.size(); k += 2) {
      if (words[k].size() != 1)
        Fail("a legend maps one character, found \"" + words[k] + "\"");
      char c = words[k][0];
      if (block->legend.count(c))
        Fail(std::string("'") + c + "' is in the legend twice");
      block->legend[c] =
          static_cast<uint8>(ParseNumber({Token::Word, words[k + 1]}, 0, 255, "an index"));
    }
    return false;
  }
  if (words.size() != 1)
    Fail("a row is one run of characters without blanks");
  const std::string& row = words[0];
  if (block->rows >= block->side)
    Fail("more than " + std::to_string(block->side) + " rows");
  if (row.size() != static_cast<size_t>(block->side))
    Fail("the row has " + std::to_string(row.size()) + " characters, not " +
         std::to_string(block->side));
  for (char c : row) {
    auto it = block->legend.find(c);
    if (it == block->legend.end())
      Fail(std::string("'") + c + "' is not in the legend");
    block->pixels.push_back(it->second);
  }
  block->rows++;
  return false;
}

}  // namespace

bool ResourceDefinition::ParseFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    fError = path + ": cannot be read: " + std::strerror(errno);
    return false;
  }
  std::stringstream text;
  text << in.rdbuf();
  auto slash = path.find_last_of('/');
  std::string base = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  return Parse(text.str(), path, base);
}

bool ResourceDefinition::Parse(const std::string& text, const std::string& fileName,
                               const std::string& baseDir) {
  fItems.clear();
  fError.clear();
  std::set<std::pair<type_code, int32>> ids;
  Block block;
  ResourceItem pending;
  size_t lineNumber = 0;
  std::istringstream lines(text);
  std::string line;
  try {
    while (std::getline(lines, line)) {
      lineNumber++;
      if (!line.empty() && line.back() == '\r')
        line.pop_back();
      size_t first = line.find_first_not_of(" \t");
      if (first == std::string::npos)
        continue;
      if (block.kind != Block::None && line.compare(first, 9, "resource ") == 0)
        Fail("the block begun on line " + std::to_string(block.startLine) + " has no \"end\"");
      if (block.kind == Block::Picture || block.kind == Block::Bitmap) {
        if (!ReadPictureLine(line, &block, &pending))
          continue;
        fItems.push_back(std::move(pending));
        pending = ResourceItem();
        block = Block();
        continue;
      }
      if (block.kind == Block::None && line[first] == '#')
        continue;
      std::vector<Token> tokens = Tokenize(line);
      if (block.kind == Block::None) {
        if (tokens[0].kind != Token::Word || tokens[0].text != "resource")
          Fail("expected \"resource\" at the start of a line");
        if (tokens.size() < 5)
          Fail("expected: resource TYPE ID \"NAME\" KIND ...");
        ResourceItem item;
        item.type = ParseType(tokens[1]);
        item.id = static_cast<int32>(ParseNumber(tokens[2], INT32_MIN, INT32_MAX, "an id"));
        item.name = Quoted(tokens[3], "a name");
        if (item.name.size() > kit_storage::kMaxResourceName)
          Fail("the name is longer than 255 bytes");
        if (!ids.insert({item.type, item.id}).second)
          Fail("a resource of this type and id is already defined");
        const std::string& kind = tokens[4].text;
        auto expectCount = [&](size_t n) {
          if (tokens.size() != n)
            Fail("wrong number of values for " + kind);
        };
        if (tokens[4].kind != Token::Word)
          Fail("expected a kind of data");
        if (kind == "string") {
          expectCount(6);
          const std::string& s = Quoted(tokens[5], "the text");
          item.data.assign(s.begin(), s.end());
          item.data.push_back(0);
        } else if (kind == "int32") {
          if (tokens.size() < 6)
            Fail("int32 needs at least one value");
          for (size_t k = 5; k < tokens.size(); k++)
            PutLE32(&item.data, static_cast<uint32>(
                                    ParseNumber(tokens[k], INT32_MIN, UINT32_MAX, "an integer")));
        } else if (kind == "file") {
          expectCount(6);
          std::string path = Quoted(tokens[5], "the file's path");
          if (path.empty())
            Fail("the file's path is empty");
          if (path[0] != '/')
            path = baseDir + "/" + path;
          std::ifstream in(path, std::ios::binary);
          if (!in)
            Fail("cannot read \"" + path + "\": " + std::strerror(errno));
          std::vector<char> bytes;
          char chunk[65536];
          while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
            bytes.insert(bytes.end(), chunk, chunk + in.gcount());
            if (bytes.size() > kMaxFileResource)
              Fail("\"" + path + "\" is larger than 16 MiB");
          }
          if (in.bad())
            Fail("cannot read \"" + path + "\"");
          item.data.assign(bytes.begin(), bytes.end());
        } else if (kind == "png") {
          expectCount(6);
          std::string path = Quoted(tokens[5], "the file's path");
          if (path.empty())
            Fail("the file's path is empty");
          if (path[0] != '/')
            path = baseDir + "/" + path;
          std::string error;
          item.data = ArchivePng(path, &error);
          if (item.data.empty())
            Fail("cannot read \"" + path + "\" as a picture: " + error);
        } else if (kind == "picture" || kind == "bitmap") {
          expectCount(6);
          block = Block();
          block.kind = kind == "picture" ? Block::Picture : Block::Bitmap;
          block.side = static_cast<int>(ParseNumber(tokens[5], 0, 1024, "the side"));
          if (block.side != 16 && block.side != 32)
            Fail("the side of a picture is 16 or 32");
          block.startLine = lineNumber;
        } else if (kind == "version") {
          expectCount(5);
          block = Block();
          block.kind = Block::Version;
          block.startLine = lineNumber;
        } else {
          Fail("unknown kind of data \"" + kind + "\"");
        }
        if (block.kind == Block::None)
          fItems.push_back(std::move(item));
        else
          pending = std::move(item);
        continue;
      }

      // Inside a version block.
      if (!(tokens.size() == 1 && tokens[0].kind == Token::Word && tokens[0].text == "end")) {
        ReadVersionField(tokens, &block);
        continue;
      }
      for (uint32 v : block.numbers)
        PutLE32(&pending.data, v);
      PutText(&pending.data, block.shortText, 64);
      PutText(&pending.data, block.longText, 256);
      pending.data.resize(2 * kVersionRecord, 0);
      fItems.push_back(std::move(pending));
      pending = ResourceItem();
      block = Block();
    }
    if (block.kind != Block::None) {
      lineNumber = block.startLine;
      Fail("the block begun here has no \"end\"");
    }
  } catch (const LineError& e) {
    fError = fileName + ":" + std::to_string(lineNumber) + ": " + e.what();
    fItems.clear();
    return false;
  }
  return true;
}
