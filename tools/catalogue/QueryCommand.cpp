// morvane-catalogue query: runs a batch through the library's sqlite_exec.
#include "SubCommand.h"

#include "CatalogueBatches.h"
#include "sqlite.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>

namespace {

// Appends text as the inside of a JSON string. Valid UTF-8 passes through;
// a byte that is not part of a valid UTF-8 sequence becomes U+FFFD.
void AppendJsonText(std::string &out, const char *text)
{
    const unsigned char *p = reinterpret_cast<const unsigned char *>(text);
    while (*p) {
        unsigned char c = *p;
        if (c < 0x80) {
            switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            default:
                if (c < 0x20) {
                    char hex[8];
                    std::snprintf(hex, sizeof hex, "\\u%04x", c);
                    out += hex;
                } else {
                    out += char(c);
                }
            }
            p++;
            continue;
        }
        // Length and lowest code point of the sequence c starts.
        int length = c >= 0xc2 && c <= 0xdf ? 2 : c >= 0xe0 && c <= 0xef ? 3
                   : c >= 0xf0 && c <= 0xf4 ? 4 : 0;
        bool valid = length > 0;
        for (int i = 1; valid && i < length; i++)
            valid = (p[i] & 0xc0) == 0x80;
        if (valid && length == 3) {
            // No overlong forms, no surrogates.
            valid = !(c == 0xe0 && p[1] < 0xa0) && !(c == 0xed && p[1] >= 0xa0);
        } else if (valid && length == 4) {
            valid = !(c == 0xf0 && p[1] < 0x90) && !(c == 0xf4 && p[1] >= 0x90);
        }
        if (valid) {
            out.append(reinterpret_cast<const char *>(p), length);
            p += length;
        } else {
            out += "\xef\xbf\xbd";
            p++;
        }
    }
}

struct Output {
    bool json = false;
    std::string line;
};

int PrintRow(void *context, int count, char **values, char **)
{
    Output &o = *static_cast<Output *>(context);
    o.line.clear();
    if (o.json)
        o.line += '[';
    for (int i = 0; i < count; i++) {
        if (i > 0)
            o.line += o.json ? "," : "|";
        if (o.json) {
            if (values[i]) {
                o.line += '"';
                AppendJsonText(o.line, values[i]);
                o.line += '"';
            } else {
                o.line += "null";
            }
        } else if (values[i]) {
            o.line += values[i];
        }
    }
    if (o.json)
        o.line += ']';
    o.line += '\n';
    std::fwrite(o.line.data(), 1, o.line.size(), stdout);
    return 0;
}

}  // namespace

int RunQuery(const std::vector<std::string> &args)
{
    Output output;
    std::vector<std::string> rest;
    for (const std::string &a : args) {
        if (a == "--json")
            output.json = true;
        else
            rest.push_back(a);
    }
    if (rest.size() != 2) {
        PrintError("usage: morvane-catalogue query [--json] DB.sdb BATCH");
        return kUsageError;
    }
    const std::string &path = rest[0];
    // The library creates a missing file; a query must not.
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        PrintError("cannot open " + path + ": " + std::strerror(errno));
        return 1;
    }
    char *error = nullptr;
    sqlite *db = sqlite_open(path.c_str(), 0, &error);
    if (!db) {
        PrintError("cannot open " + path + ": " + (error ? error : "unknown error"));
        sqlite_freemem(error);
        return 1;
    }
    sqlite_freemem(error);
    error = nullptr;
    sqlite_exec(db, rest[1].c_str(), PrintRow, &output, &error);
    std::fflush(stdout);
    if (error)
        std::fprintf(stderr, "%s\n", error);
    // The closing error of the program's own batches is no failure.
    const bool failed = BatchFailed(error);
    sqlite_freemem(error);
    sqlite_close(db);
    return failed ? 1 : 0;
}
