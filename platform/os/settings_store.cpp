// The typed settings store: its text layout, reading and atomic writing.
#include "saver/services/settings_store.h"

#include <cstdlib>

#include "saver/services/file_system.h"

namespace {

// Keeps the settings in one text file that is read whole for a query and rewritten whole for a
// change: Load parses it into entries, WriteValues replaces or adds entries, and Format turns them
// back into text. Names match without regard to ASCII case, and keys also without their final
// backslashes. Parse returns nothing unless the first line equals this one, so changing it makes
// existing files read as empty.
constexpr const char* Header = "; Zelmora settings store 1";

// Independent of the locale. Bytes outside A to Z, those of UTF-8 sequences included, stay as they
// are, so accented letters match only in the same case.
char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameName(const std::string& a, const std::string& b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    return true;
}

std::string KeyWithoutFinalBackslashes(const std::string& key)
{
    // A key made only of backslashes becomes empty.
    std::size_t end = key.size();
    while (end > 0 && key[end - 1] == '\\') --end;
    return key.substr(0, end);
}

bool SameKey(const std::string& a, const std::string& b)
{
    return SameName(KeyWithoutFinalBackslashes(a), KeyWithoutFinalBackslashes(b));
}

const char HexDigits[] = "0123456789abcdef";

int HexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "text" with \\ \" \n \r \t and \xHH for the other control bytes.
std::string Quote(const std::string& bytes)
{
    std::string out = "\"";
    for (const char c : bytes) {
        // Unsigned, because a plain char may be negative for bytes from 0x80 up, which would then
        // pass for control bytes and index HexDigits wrongly.
        const auto u = static_cast<unsigned char>(c);
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        // Line breaks must be escaped: Parse cuts the text into lines first, so a raw one would
        // split the entry.
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (u < 0x20 || u == 0x7f) {
                // Byte 0x1f becomes \x1f: 0x1f >> 4 is 1 and 0x1f & 15 is 15, the digit f.
                out += "\\x";
                out += HexDigits[u >> 4];
                out += HexDigits[u & 15];
            } else {
                out += c;
            }
        }
    }
    return out + "\"";
}

// Reads a quoted text starting at text[pos] == '"'; pos ends after the
// closing quote. False for a text without its closing quote or a bad escape.
bool Unquote(const std::string& text, std::size_t& pos, std::string& bytes)
{
    if (pos >= text.size() || text[pos] != '"') return false;
    // Bytes read before an error stay in the output, so callers must ignore it when the result is
    // false.
    bytes.clear();
    for (++pos; pos < text.size(); ++pos) {
        const char c = text[pos];
        if (c == '"') {
            ++pos;
            return true;
        }
        if (c != '\\') {
            bytes += c;
            continue;
        }
        if (++pos >= text.size()) return false;
        switch (text[pos]) {
        case '\\': bytes += '\\'; break;
        case '"': bytes += '"'; break;
        case 'n': bytes += '\n'; break;
        case 'r': bytes += '\r'; break;
        case 't': bytes += '\t'; break;
        case 'x': {
            // Both digits must lie inside the text. For \x41 the digits give 4 * 16 + 1 = 65, the
            // letter A; pos then moves to the second digit and the loop steps past it.
            if (pos + 2 >= text.size()) return false;
            const int hi = HexValue(text[pos + 1]);
            const int lo = HexValue(text[pos + 2]);
            if (hi < 0 || lo < 0) return false;
            bytes += static_cast<char>(hi * 16 + lo);
            pos += 2;
            break;
        }
        default: return false;
        }
    }
    return false;
}

// Two lower-case digits a byte, high half first; Unhex reads them back and takes upper case as
// well.
std::string Hex(const std::string& bytes)
{
    std::string out;
    for (const char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        out += HexDigits[u >> 4];
        out += HexDigits[u & 15];
    }
    return out;
}

bool Unhex(const std::string& text, std::string& bytes)
{
    // An odd count cannot be whole bytes. An empty text is valid and gives no bytes.
    if (text.size() % 2 != 0) return false;
    bytes.clear();
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int hi = HexValue(text[i]);
        const int lo = HexValue(text[i + 1]);
        if (hi < 0 || lo < 0) return false;
        bytes += static_cast<char>(hi * 16 + lo);
    }
    return true;
}

std::string FormatValue(const SStoreValue& value)
{
    switch (value.Type) {
    case EStoreValueType::String: return "sz:" + Quote(value.Data);
    case EStoreValueType::Dword: {
        // Shown as a number; kept as 4 little-endian bytes.
        std::uint32_t n = 0;
        // Missing bytes count as zero and those after the fourth are ignored. Bytes 01 02 00 00
        // give 1 + 2 * 256 = 513, written as dword:00000201.
        for (std::size_t i = 0; i < 4 && i < value.Data.size(); ++i)
            n |= static_cast<std::uint32_t>(static_cast<unsigned char>(value.Data[i])) << (8 * i);
        std::string out = "dword:";
        // From the top four bits down, always eight digits, the exact count ParseValue demands.
        for (int shift = 28; shift >= 0; shift -= 4) out += HexDigits[(n >> shift) & 15];
        return out;
    }
    case EStoreValueType::Binary: return "binary:" + Hex(value.Data);
    }
    return {};
}

// The inverse of FormatValue, chosen by the prefix at the very start of the text. On false the
// value may be partly changed; Parse then throws the whole entry away.
bool ParseValue(const std::string& text, SStoreValue& value)
{
    if (text.rfind("sz:", 0) == 0) {
        std::size_t pos = 3;
        value.Type = EStoreValueType::String;
        // The closing quote must be the last character; even a trailing space makes the value
        // invalid.
        return Unquote(text, pos, value.Data) && pos == text.size();
    }
    if (text.rfind("dword:", 0) == 0) {
        const std::string digits = text.substr(6);
        if (digits.size() != 8) return false;
        std::uint32_t n = 0;
        for (const char c : digits) {
            const int v = HexValue(c);
            if (v < 0) return false;
            // Eight digits fill exactly 32 bits, so n cannot overflow.
            n = n * 16 + static_cast<std::uint32_t>(v);
        }
        value.Type = EStoreValueType::Dword;
        value.Data.clear();
        // Lowest byte first, whatever the machine's own byte order: 00000201 is stored as 01 02 00
        // 00.
        for (int i = 0; i < 4; ++i) value.Data += static_cast<char>((n >> (8 * i)) & 0xff);
        return true;
    }
    if (text.rfind("binary:", 0) == 0) {
        value.Type = EStoreValueType::Binary;
        return Unhex(text.substr(7), value.Data);
    }
    return false;
}

}  // namespace

CSettingsStore::CSettingsStore(std::string filePath) : m_path(std::move(filePath)) {}

std::string CSettingsStore::DefaultPath()
{
    const char* file = std::getenv("ZELMORA_SETTINGS_FILE");
    // A variable that is set but empty counts as not set.
    if (file && *file) return file;
    return ConfigFolder() + "/zelmora/settings";
}

std::string CSettingsStore::Format(const std::vector<SEntry>& entries)
{
    std::string text = std::string(Header) + "\n";
    // Entries of one key are grouped under its section line, keys in the
    // order of their first entry.
    std::vector<std::string> keys;
    // Keys that differ only in case or final backslashes share one section, under the spelling of
    // the first.
    for (const SEntry& e : entries) {
        bool seen = false;
        for (const std::string& k : keys) seen = seen || SameKey(k, e.Key);
        if (!seen) keys.push_back(e.Key);
    }
    for (const std::string& key : keys) {
        text += "[" + key + "]\n";
        for (const SEntry& e : entries)
            if (SameKey(e.Key, key)) text += Quote(e.Name) + "=" + FormatValue(e.Value) + "\n";
    }
    return text;
}

std::vector<CSettingsStore::SEntry> CSettingsStore::Parse(const std::string& text)
{
    std::vector<SEntry> entries;
    bool haveKey = false;
    std::string key;
    std::size_t start = 0;
    bool first = true;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        // For a last line without a line break this lies past the end of the text, which ends the
        // loop.
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();  // edited on another system
        if (first) {
            // Not our store at all: nothing in it counts.
            if (line != Header) return {};
            first = false;
            continue;
        }
        if (line.empty() || line[0] == ';') continue;
        if (line[0] == '[') {
            // A damaged section line drops the values that follow it.
            haveKey = line.size() >= 2 && line.back() == ']';
            if (haveKey) key = line.substr(1, line.size() - 2);
            continue;
        }
        SEntry entry;
        std::size_t pos = 0;
        // Unquote leaves pos just after the name's closing quote, where the equals sign must
        // follow. In "Speed"=dword:0000000a that is position 7, and the value starts at 8.
        if (!haveKey || !Unquote(line, pos, entry.Name) || pos >= line.size() || line[pos] != '=') continue;
        // Invalid lines are skipped before the search for duplicates, so a damaged repeat does not
        // remove an earlier good value.
        if (!ParseValue(line.substr(pos + 1), entry.Value)) continue;
        entry.Key = key;
        // At most one match can exist, since each added entry first removed its predecessor. The
        // break is also needed because erase invalidates the iterator.
        for (auto it = entries.begin(); it != entries.end(); ++it) {
            if (SameKey(it->Key, key) && SameName(it->Name, entry.Name)) {
                entries.erase(it);  // the later line wins
                break;
            }
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::vector<CSettingsStore::SEntry> CSettingsStore::Load() const
{
    std::string text;
    // A failed read gives an empty list, the same as a store without entries.
    if (!ReadWholeFile(m_path, text, MaxFileBytes)) return {};
    return Parse(text);
}

bool CSettingsStore::ReadValue(const std::string& key, const std::string& name, SStoreValue& value) const
{
    // Reads the file anew on each call, so a change made by another process is seen at the next
    // read. The output is left alone when nothing matches.
    for (const SEntry& e : Load()) {
        if (SameKey(e.Key, key) && SameName(e.Name, name)) {
            value = e.Value;
            return true;
        }
    }
    return false;
}

bool CSettingsStore::ReadUsableValue(const std::string& key, const std::string& name, const ValueTest& usable,
                                     SStoreValue& value) const
{
    // One file, one place to look.
    SStoreValue found;
    // Read into a local first, so the caller's value stays unchanged when the test rejects what
    // was found.
    if (!ReadValue(key, name, found) || !usable(found)) return false;
    value = std::move(found);
    return true;
}

bool CSettingsStore::WriteValue(const std::string& key, const std::string& name, const SStoreValue& value)
{
    return WriteValues(key, {{name, value}});
}

bool CSettingsStore::WriteValues(const std::string& key,
                                 const std::vector<std::pair<std::string, SStoreValue>>& values)
{
    // Names are escaped by Quote, but the key goes into its section line as it is, so a key that
    // could break that line is refused before the file is touched.
    if (key.find_first_of("\r\n]") != std::string::npos) return false;
    // One load and one write serve all the values, and entries not named here are carried over.
    std::vector<SEntry> entries = Load();
    for (const auto& [name, value] : values) {
        bool replaced = false;
        for (SEntry& e : entries) {
            if (SameKey(e.Key, key) && SameName(e.Name, name)) {
                e.Value = value;
                replaced = true;
            }
        }
        // The new entry is visible to the following rounds, so a name given twice ends with its
        // last value.
        if (!replaced) entries.push_back(SEntry{key, name, value});
    }

    const std::size_t slash = m_path.rfind('/');
    // The folder must exist before the file is written. "/a/b/settings" needs "/a/b"; a bare file
    // name or one directly under the root needs none.
    if (slash != std::string::npos && slash > 0 && !CreateFolder(m_path.substr(0, slash))) return false;
    return WriteFileAtomically(m_path, Format(entries));
}
